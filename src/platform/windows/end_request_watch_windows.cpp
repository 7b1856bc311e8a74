#include "platform/end_request_watch.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <windows.h>

namespace velmora::platform {

namespace {

// How long the answer to the session's end waits for the close (which has 4 s of its own).
constexpr int kEndSessionWaitMs = 5000;

// The session is ending (log off, shut down, restart): Windows asks every top-level window
// with WM_QUERYENDSESSION, then tells it with WM_ENDSESSION and ends the process once that
// message has been answered. The close starts on the question; the answer to WM_ENDSESSION
// is held back until the close has finished, with a reason shown while it waits.
class WindowsEndRequestWatch : public EndRequestWatch, public QAbstractNativeEventFilter
{
public:
    WindowsEndRequestWatch() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~WindowsEndRequestWatch() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    void closeFinished() override
    {
        m_finished = true;
        if (m_blockedWindow) {
            ShutdownBlockReasonDestroy(m_blockedWindow);
            m_blockedWindow = nullptr;
        }
        if (m_waiting)
            m_waiting->quit();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override
    {
        if (eventType != "windows_generic_MSG" || !message)
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_QUERYENDSESSION) {
            if (!m_blockedWindow && msg->hwnd
                && ShutdownBlockReasonCreate(msg->hwnd, L"Velmora is closing its tunnel"))
                m_blockedWindow = msg->hwnd;
            ask();
            if (result)
                *result = TRUE; // the session may end; the close runs meanwhile
            return true;
        }
        if (msg->message == WM_ENDSESSION && msg->wParam == TRUE) {
            ask();
            waitForClose();
            if (result)
                *result = 0;
            return true;
        }
        return false;
    }

private:
    void ask()
    {
        if (m_asked)
            return;
        m_asked = true;
        Q_EMIT requested();
    }

    void waitForClose()
    {
        if (m_finished)
            return;
        QEventLoop loop;
        m_waiting = &loop;
        QTimer::singleShot(kEndSessionWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_waiting = nullptr;
    }

    bool m_asked = false;
    bool m_finished = false;
    HWND m_blockedWindow = nullptr;
    QEventLoop* m_waiting = nullptr;
};

}

std::unique_ptr<EndRequestWatch> EndRequestWatch::start()
{
    return std::make_unique<WindowsEndRequestWatch>();
}

}
