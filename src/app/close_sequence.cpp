/*
 * Turns the window's close request into an ordered shutdown. The event filter swallows the close
 * while the prevent-close flag is set and starts the sequence once. The sequence hides the window,
 * awaits the exit cleanup, clears the flag, destroys the window and calls the finish function.
 * Each window step is wrapped on its own, so a throw is logged and the next step still runs.
 */
#include "app/close_sequence.h"

#include "app/exit_cleanup.h"
#include "app/task_group.h"

#include <QCoreApplication>
#include <QEvent>
#include "app/log_line.h"

#include <QLoggingCategory>
#include <QWindow>

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

namespace velmora {

CloseSequence::CloseSequence(QWindow& window, ExitCleanup& cleanup, std::function<void()> finish)
    : QObject(&window), m_window(&window), m_cleanup(cleanup), m_finish(std::move(finish))
{
    if (!m_finish)
        m_finish = [] { QCoreApplication::quit(); };
    window.installEventFilter(this);
}

bool CloseSequence::eventFilter(QObject* watched, QEvent* event)
{
    // Only Close events are held, and only until the sequence clears m_preventClose; after that a
    // close reaches the window as usual.
    if (event->type() == QEvent::Close && m_preventClose) {
        event->ignore();
        start();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CloseSequence::start()
{
    // m_running is never set back to false, so a second close request or start() call does
    // nothing.
    if (!m_running)
        run();
}

void CloseSequence::run()
{
    m_running = true;
    // The captures arrive as coroutine parameters that live in its frame; QPointer lets the steps
    // skip the object or window if either is gone once the cleanup has been awaited.
    auto sequence = [](QPointer<CloseSequence> self, QPointer<QWindow> window, ExitCleanup* cleanup,
                       std::function<void()> finish) -> QCoro::Task<> {
        try {
            if (window)
                window->hide();
        } catch (...) {
            logLine(lcStartup(), QString::fromUtf8("پنهان کردن پنجره نشد: ") + currentExceptionText());
        }
        co_await cleanup->run(); // bounded and never throws
        try {
            // The flag is cleared before the window is destroyed, so any close event from then on
            // passes through the filter.
            if (self)
                self->m_preventClose = false;
        } catch (...) {
            logLine(lcStartup(), QString::fromUtf8("برداشتن قفلِ بستن نشد: ") + currentExceptionText());
        }
        try {
            if (window)
                window->destroy();
        } catch (...) {
            logLine(lcStartup(), QString::fromUtf8("بستن پنجره نشد: ") + currentExceptionText());
        }
        finish();
    };
    // The task is not awaited, so run() returns at the sequence's first suspension and the rest
    // runs later.
    sequence(this, m_window, &m_cleanup, m_finish);
}

}
