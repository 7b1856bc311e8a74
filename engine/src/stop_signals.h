#pragma once
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace velmora::engine {

// The termination signals (SIGTERM, SIGINT, SIGHUP) arrive on a descriptor, so a poll loop
// ends at a known point. Blocked for the calling thread while the object lives.
class StopSignals
{
public:
    StopSignals()
    {
        sigemptyset(&m_set);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&m_set, signal);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
        m_fd = ::signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~StopSignals()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    int fd() const { return m_fd; }
    int take()
    {
        signalfd_siginfo info{};
        return ::read(m_fd, &info, sizeof info) == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
    }

private:
    sigset_t m_set{}, m_previous{};
    int m_fd = -1;
};

}
