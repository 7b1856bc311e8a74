#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velmora {

// Process-wide: the window is shown and focused, or something holds the app active.
// Listeners hear only real changes of the value.
class WindowActivity : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ value NOTIFY changed)

public:
    enum class WindowEvent { restore, minimize, focus, blur };
    Q_ENUM(WindowEvent)

    static WindowActivity& instance();
    static WindowActivity* create(QQmlEngine*, QJSEngine*);

    bool value() const { return m_value; }
    bool shown() const { return m_shown; }
    bool focused() const { return m_focused; }
    int holds() const { return m_holds; }

    void onWindowEvent(WindowEvent event);
    void onLifecycleState(Qt::ApplicationState state);
    Q_INVOKABLE void raise();
    Q_INVOKABLE void lower();

    // Rule of the value over the three inputs.
    static bool compute(bool shown, bool focused, int holds) { return shown && (focused || holds > 0); }

    // No default: QML must take the process-wide instance through create(), never make its own.
    explicit WindowActivity(QObject* parent) : QObject(parent) {}

Q_SIGNALS:
    void changed(bool active);

private:
    void recompute();
    bool m_shown = true;
    bool m_focused = true;
    int m_holds = 0;
    bool m_value = true;
};

// Keeps WindowActivity raised for a scope (connecting, disconnecting, route trials).
class WindowActivityHold
{
public:
    explicit WindowActivityHold(WindowActivity& activity = WindowActivity::instance()) : m_activity(activity) { m_activity.raise(); }
    ~WindowActivityHold() { m_activity.lower(); }
    WindowActivityHold(const WindowActivityHold&) = delete;
    WindowActivityHold& operator=(const WindowActivityHold&) = delete;
private:
    WindowActivity& m_activity;
};

}
