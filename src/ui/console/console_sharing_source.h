#pragma once
#include "ui/console/console_screen_source.h"

#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velmora {

class ConsoleSharing;

// The console screen's view of the process-wide sharing controller.
class ConsoleSharingSource : public ConsoleScreenSource
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ConsoleSharingSource(ConsoleSharing& sharing, QObject* parent = nullptr);

    // Over the application's controller; lives until exit.
    static ConsoleSharingSource& instance();
    static ConsoleSharingSource* create(QQmlEngine*, QJSEngine*);

    // The controller's screen state, its inputs and what it derives from the process-wide values.
    static ConsoleScreenState stateOf(const ConsoleSharing& sharing);

    ConsoleScreenState state() const override;
    void open() override;
    void close() override;
    void refresh() override;
    void toggle() override;
    void selectMode(SharingMode mode) override;
    void selectAdapter(const QString& name) override;
    void setPreferDirect(bool value) override;
    void setPreferWinNat(bool value) override;

private:
    ConsoleSharing& m_sharing;
};

}
