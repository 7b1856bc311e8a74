#include "process_rights.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmora::engine {

namespace {

std::atomic<int> g_answered{0};

// System calls only: it also runs in a signal handler on other threads.
bool dropOwnRights()
{
    if (::syscall(SYS_prctl, PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) < 0)
        return false;
    // The bounding set first, while the right to change it is still held. The kernel may know
    // more capabilities than these headers; past its last one the call fails harmlessly.
    for (long capability = 0; capability < 64; ++capability)
        ::syscall(SYS_prctl, PR_CAPBSET_DROP, capability, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, data) == 0;
}

void onDropSignal(int)
{
    const int saved = errno;
    dropOwnRights();
    g_answered.fetch_add(1);
    errno = saved;
}

// A field of /proc/self/task/<tid>/status, or empty.
std::string statusField(const std::string& tid, const char* field)
{
    const int fd = ::open(("/proc/self/task/" + tid + "/status").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t size = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (size <= 0)
        return {};
    const std::string text(buffer, size_t(size));
    const std::string key = std::string("\n") + field + ":\t";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size();
    return text.substr(start, text.find('\n', start) - start);
}

bool holdsRights(const std::string& tid)
{
    const std::string effective = statusField(tid, "CapEff");
    if (effective.empty())
        return false; // gone
    return effective.find_first_not_of('0') != std::string::npos
        || statusField(tid, "CapPrm").find_first_not_of('0') != std::string::npos
        || statusField(tid, "CapBnd").find_first_not_of('0') != std::string::npos
        || statusField(tid, "NoNewPrivs") != "1";
}

std::vector<std::string> threadsHoldingRights()
{
    std::vector<std::string> found;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return found;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] != '.' && holdsRights(entry->d_name))
            found.emplace_back(entry->d_name);
    }
    ::closedir(tasks);
    return found;
}

}

bool dropRights(std::string& error)
{
    if (!dropOwnRights()) {
        error = std::string("own thread: ") + std::strerror(errno);
        return false;
    }
    const int signal = SIGRTMIN + 3;
    struct sigaction action{};
    action.sa_handler = onDropSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Left in place afterwards: a thread that blocks the signal may take it later, and the
    // default action of a real-time signal would end the process.
    if (::sigaction(signal, &action, nullptr) != 0) {
        error = std::string("sigaction: ") + std::strerror(errno);
        return false;
    }
    // A thread may start while the others are asked; it inherits from its maker, so a few
    // rounds see every thread that could still hold rights.
    std::vector<std::string> holding = threadsHoldingRights();
    for (int round = 0; round < 20 && !holding.empty(); ++round) {
        const int before = g_answered.load();
        int asked = 0;
        for (const std::string& tid : holding)
            asked += ::syscall(SYS_tgkill, ::getpid(), std::stoi(tid), signal) == 0 ? 1 : 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (g_answered.load() - before < asked && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        holding = threadsHoldingRights();
    }
    if (!holding.empty()) {
        error = "thread " + holding.front() + " kept its rights (it blocks the signal that asks)";
        return false;
    }
    return true;
}

}
