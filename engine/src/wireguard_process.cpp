/*
 * Starts wireguard-go as a child in its own mount namespace with a private tmpfs over its socket
 * folder, and talks to its control socket. start prepares every argument, forks, watches the child
 * through a pidfd and waits in waitForSocket until the socket appears in the child's view under
 * /proc/<pid>/root; the folder descriptor kept there is how exchange reaches the socket later.
 * exchange sends one request and reads until replyErrno finds a complete answer. The destructor
 * asks the child to stop and kills it after kStopPatience.
 */
#include "wireguard_process.h"

#include "engine_log.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmora::engine {

namespace {


// wireguard-go's socket folder (/var/run/wireguard) without symbolic links (/var/run is
// mostly one to /run): an absolute link met under /proc/<pid>/root would lead back into this
// process's own mounts.
std::string realSocketFolder()
{
    char* resolved = ::realpath("/var/run", nullptr);
    // With a null buffer realpath allocates the result; if it fails the unresolved "/var/run" is
    // used.
    const std::string folder = std::string(resolved ? resolved : "/var/run") + "/wireguard";
    std::free(resolved);
    return folder;
}

bool executable(const std::string& path)
{
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

// In the child between fork and exec: system calls only.
[[noreturn]] void childMain(const char* program, char* const arguments[], char* const environment[], pid_t parent, int nullFd,
                           const char* folder)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // PR_SET_PDEATHSIG kills the child when the parent dies; the getppid check covers a parent
    // that died before the call. Exit 126 marks that case, 124 a failed namespace or mount, 127 a
    // failed exec.
    if (::getppid() != parent)
        ::_exit(126);
    ::dup2(nullFd, STDIN_FILENO);
    ::dup2(nullFd, STDOUT_FILENO);
    // A fresh mount namespace with / made private, so the tmpfs below is seen only by the child.
    if (::unshare(CLONE_NEWNS) < 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) < 0)
        ::_exit(124);
    ::mkdir(folder, 0700);
    // mkdir's result is ignored, as the folder may already exist; the tmpfs then covers whatever
    // lies there.
    if (::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0700,size=64k") < 0)
        ::_exit(124);
    ::execve(program, arguments, environment);
    ::_exit(127);
}

}

std::string WireguardProcess::program()
{
    // A set VELMORA_WIREGUARD_GO is used or nothing is; it never falls back to the fixed
    // locations.
    if (const char* chosen = std::getenv("VELMORA_WIREGUARD_GO"); chosen && *chosen)
        return executable(chosen) ? chosen : std::string();
    for (const char* candidate : {"/usr/bin/wireguard-go", "/usr/local/bin/wireguard-go", "/usr/sbin/wireguard-go"})
        if (executable(candidate))
            return candidate;
    return {};
}

std::unique_ptr<WireguardProcess> WireguardProcess::start(const std::string& name, std::chrono::milliseconds limit,
                                                          std::string& error)
{
    const std::string path = program();
    if (path.empty()) {
        error = "wireguard-go is not installed";
        return nullptr;
    }
    // Everything the child needs is made before the fork.
    std::string programArgument = "wireguard-go", foreground = "-f", interface = name;
    // The strings live in this frame, which the forked child gets a copy of, so the pointers stay
    // valid until execve.
    char* const arguments[] = {programArgument.data(), foreground.data(), interface.data(), nullptr};
    // A fixed environment, not the parent's.
    std::vector<std::string> environmentText = {"WG_PROCESS_FOREGROUND=1", "LOG_LEVEL=error",
                                                "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    std::vector<char*> environment;
    for (std::string& entry : environmentText)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    const std::string folder = realSocketFolder();
    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("starting wireguard-go: ") + std::strerror(errno);
        ::close(nullFd);
        return nullptr;
    }
    if (pid == 0)
        childMain(path.c_str(), arguments, environment.data(), parent, nullFd, folder.c_str());
    ::close(nullFd);
    // A pidfd turns the child's exit into a readable descriptor; if it cannot be had, the child is
    // killed and reaped at once.
    const int pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidFd < 0) {
        error = std::string("watching wireguard-go: ") + std::strerror(errno);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return nullptr;
    }
    std::unique_ptr<WireguardProcess> process(new WireguardProcess(pid, pidFd));
    // On failure the unique_ptr's destructor stops and reaps the child.
    if (!process->waitForSocket(name, limit, error))
        return nullptr;
    return process;
}

bool WireguardProcess::waitForSocket(const std::string& name, std::chrono::milliseconds limit, std::string& error)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The child's view of the folder, through /proc/<pid>/root, since the tmpfs exists only in its
    // mount namespace.
    const std::string folder = "/proc/" + std::to_string(m_pid) + "/root" + realSocketFolder();
    m_socketName = name + ".sock";
    while (true) {
        pollfd ended{m_pidFd, POLLIN, 0};
        // A zero timeout only checks whether the child has already ended; then it is reaped here
        // and m_pid is cleared so the destructor neither signals nor waits on it.
        if (::poll(&ended, 1, 0) > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            error = WIFEXITED(status) ? "wireguard-go ended with status " + std::to_string(WEXITSTATUS(status))
                                      : "wireguard-go ended on signal " + std::to_string(WTERMSIG(status));
            return false;
        }
        // The folder is opened once the child has its own mount on it, so the descriptor
        // keeps reaching the child's socket after this process has given up its rights.
        if (m_socketFolder < 0) {
            const int candidate = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            struct stat seen{}, above{};
            // A device number unlike the parent directory's shows the tmpfs is mounted; before
            // that the path shows the plain folder, which is closed and tried again.
            if (candidate >= 0 && ::fstat(candidate, &seen) == 0 && ::stat((folder + "/..").c_str(), &above) == 0
                && seen.st_dev != above.st_dev)
                m_socketFolder = candidate;
            else if (candidate >= 0)
                ::close(candidate);
        }
        struct stat socketStat{};
        // Success once <name>.sock is a socket in the kept folder; otherwise checked again every
        // 20 ms until limit runs out.
        if (m_socketFolder >= 0 && ::fstatat(m_socketFolder, m_socketName.c_str(), &socketStat, 0) == 0
            && S_ISSOCK(socketStat.st_mode))
            return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            error = "wireguard-go did not open its control socket in time";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The child gets SIGTERM, up to kStopPatience to end, then SIGKILL, and is reaped either way.
WireguardProcess::~WireguardProcess()
{
    if (m_socketFolder >= 0)
        ::close(m_socketFolder);
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        pollfd ended{m_pidFd, POLLIN, 0};
        if (::poll(&ended, 1, int(std::chrono::milliseconds(kStopPatience).count())) <= 0) {
            engineLog("wireguard-go did not stop in time; killed");
            ::kill(m_pid, SIGKILL);
        }
        ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_pidFd);
}

std::string WireguardProcess::exchange(std::string_view request, std::string& error) const
{
    // The path goes through the kept descriptor via /proc/self/fd, not through this process's
    // mounts, and must fit sun_path, 108 bytes on Linux.
    const std::string path = "/proc/self/fd/" + std::to_string(m_socketFolder) + "/" + m_socketName;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_socketFolder < 0 || path.size() >= sizeof address.sun_path) {
        error = "no control socket";
        return {};
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        error = std::string("wireguard-go control socket: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    // Three-second send and receive timeouts bound how long a stalled wireguard-go can hold the
    // caller.
    timeval patience{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    std::string_view left = request;
    while (!left.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; partial sends
        // continue from where they stopped.
        const ssize_t sent = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            error = std::string("writing to wireguard-go: ") + std::strerror(errno);
            ::close(fd);
            return {};
        }
        left.remove_prefix(size_t(sent));
    }
    std::string reply;
    char buffer[4096];
    // Reads until replyErrno finds a complete answer; a timeout or a closed socket before that
    // gives an empty reply.
    while (replyErrno(reply) < 0) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            error = "wireguard-go gave no complete answer";
            ::close(fd);
            return {};
        }
        reply.append(buffer, size_t(got));
    }
    ::close(fd);
    return reply;
}

int replyErrno(std::string_view reply)
{
    // The last "errno=" counts, and only at the start of a line: "listen_port=51820\nerrno=0\n\n"
    // gives 0, while "errno=0\n" without the empty line gives -1, still incomplete.
    const size_t at = reply.rfind("errno=");
    if (at == std::string_view::npos || (at > 0 && reply[at - 1] != '\n'))
        return -1;
    const size_t end = reply.find("\n\n", at);
    if (end == std::string_view::npos)
        return -1;
    int value = 0;
    // Only digits may stand between "errno=" and the empty line; "errno=\n\n" gives 0.
    for (size_t i = at + 6; i < end; ++i) {
        if (reply[i] < '0' || reply[i] > '9')
            return -1;
        value = value * 10 + (reply[i] - '0');
    }
    return value;
}

}
