#include "platform/end_request_watch.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// The handler may only write to a descriptor; the event loop reads the other end.
int g_signalPair[2] = {-1, -1};

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPair[0], &byte, 1);
    errno = saved;
}

class LinuxEndRequestWatch : public EndRequestWatch
{
public:
    LinuxEndRequestWatch()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPair) != 0)
            return;
        m_notifier = new QSocketNotifier(g_signalPair[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (::read(g_signalPair[1], bytes, sizeof bytes) > 0) {
            }
            Q_EMIT requested();
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // A shutdown or a kill (TERM), the end of the login session or terminal (HUP), an
        // interrupt from the terminal (INT): each means "end now", and each gets the close.
        for (int signal : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(signal, &action, nullptr);
    }

    ~LinuxEndRequestWatch() override
    {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        for (int signal : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(signal, &action, nullptr);
        delete m_notifier;
        for (int& fd : g_signalPair) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

private:
    QSocketNotifier* m_notifier = nullptr;
};

}

std::unique_ptr<EndRequestWatch> EndRequestWatch::start()
{
    return std::make_unique<LinuxEndRequestWatch>();
}

}
