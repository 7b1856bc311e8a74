/*
 * Connects one window and the application to WindowActivity. An event filter on the window maps
 * focus and window-state events to WindowEvent values. A connection to the application's state
 * signal passes every state on to onLifecycleState.
 */
#include "app/window_event_bridge.h"

#include "app/window_activity.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace velmora {

// Parented to the window, so the bridge is deleted with the window.
WindowEventBridge::WindowEventBridge(QWindow& window, WindowActivity& activity)
    : QObject(&window), m_activity(activity)
{
    window.installEventFilter(this);
    // With this as the context object, the connection ends when the bridge is destroyed.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_activity.onLifecycleState(state); });
}

bool WindowEventBridge::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QWindow*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        m_activity.onWindowEvent(WindowActivity::WindowEvent::focus);
        break;
    case QEvent::FocusOut:
        m_activity.onWindowEvent(WindowActivity::WindowEvent::blur);
        break;
    case QEvent::WindowStateChange:
        // Any state change that does not leave the window minimised, such as maximising, is
        // reported as restore, which also marks the window focused. An object that is not a
        // QWindow reads as restore too.
        if (window && (window->windowStates() & Qt::WindowMinimized))
            m_activity.onWindowEvent(WindowActivity::WindowEvent::minimize);
        else
            m_activity.onWindowEvent(WindowActivity::WindowEvent::restore);
        break;
    default:
        break;
    }
    // The base filter does not filter, so every event still reaches the window.
    return QObject::eventFilter(watched, event);
}

}
