/*
 * Tracks one process-wide flag: the window is shown and either focused or held active by at least
 * one raise. Window events and application states set the shown and focused inputs, and raise and
 * lower count holds. Every input change goes through recompute, which emits changed only when
 * compute's result differs. For example, with shown true, focused false and one hold, the value is
 * true; lower drops it to false and emits changed(false).
 */
#include "app/window_activity.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace velmora {

WindowActivity& WindowActivity::instance()
{
    // Never deleted, so the object cannot be destroyed before a late caller uses it at shutdown.
    static WindowActivity* activity = new WindowActivity(nullptr); // lives until the process ends
    return *activity;
}

WindowActivity* WindowActivity::create(QQmlEngine*, QJSEngine*)
{
    // Stops the QML engine from taking ownership of the shared instance and deleting it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void WindowActivity::onWindowEvent(WindowEvent event)
{
    switch (event) {
    // Restoring counts as focusing as well, because a restored window is taken as focused.
    case WindowEvent::restore: m_shown = true; m_focused = true; break;
    case WindowEvent::minimize: m_shown = false; break;
    case WindowEvent::focus: m_focused = true; break;
    case WindowEvent::blur: m_focused = false; break;
    }
    recompute();
}

void WindowActivity::onLifecycleState(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive: m_shown = true; m_focused = true; break;
    case Qt::ApplicationInactive: m_focused = false; break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended: m_shown = false; break;
    }
    recompute();
}

void WindowActivity::raise()
{
    ++m_holds;
    recompute();
}

void WindowActivity::lower()
{
    // An extra lower stops at zero instead of going negative.
    if (m_holds > 0)
        --m_holds;
    recompute();
}

void WindowActivity::recompute()
{
    const bool next = compute(m_shown, m_focused, m_holds);
    // The initial value true matches compute for the default inputs, so there is no emission until
    // the inputs actually change the result.
    if (next == m_value)
        return;
    m_value = next;
    Q_EMIT changed(m_value);
}

}
