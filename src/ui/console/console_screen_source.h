#pragma once
#include "ui/console/console_screen_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// What the console screen reads and calls: the sharing controller as the screen sees it.
// The application's is ConsoleSharingSource; tests script their own.
class ConsoleScreenSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a source is handed to the screen")

public:
    using QObject::QObject;

    virtual ConsoleScreenState state() const = 0;

    // The screen is shown / goes away.
    virtual void open() = 0;
    virtual void close() = 0;
    // Each is started and not awaited; the outcome shows in the state.
    virtual void refresh() = 0;
    virtual void toggle() = 0;
    virtual void selectMode(SharingMode mode) = 0;
    virtual void selectAdapter(const QString& name) = 0;
    virtual void setPreferDirect(bool value) = 0;
    virtual void setPreferWinNat(bool value) = 0;

Q_SIGNALS:
    void changed();
};

}
