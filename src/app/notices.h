#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velmora {

// Short notices to the user, shown as a floating snack bar (4 seconds unless told otherwise).
class Notices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr int defaultDurationMs = 4000;
    static Notices& instance();
    static Notices* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE void show(const QString& text, int durationMs = defaultDurationMs) { Q_EMIT posted(text, durationMs); }

Q_SIGNALS:
    void posted(const QString& text, int durationMs);

private:
    // Not default-constructible from outside, so QML takes instance() through create().
    explicit Notices(QObject* parent = nullptr) : QObject(parent) {}
};

}
