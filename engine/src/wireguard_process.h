#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace velmora::engine {

// wireguard-go serving one interface, as a child of this process. It runs in a mount
// namespace of its own with a private /var/run/wireguard, because it always puts its control
// socket there: tunnels of the same name in other network namespaces (parallel tests, a node
// beside a client) never meet. The socket is reached through the child's root folder.
// The child dies with this process; the interface dies with the child.
class WireguardProcess
{
public:
    static constexpr std::chrono::seconds kStopPatience{5};

    // The wireguard-go program this engine runs, or empty when none is installed.
    // VELMORA_WIREGUARD_GO names another one.
    static std::string program();

    // Starts it for `name` and waits up to `limit` until its interface and control socket are
    // there. On failure answers none with the reason in `error`; nothing is left running.
    static std::unique_ptr<WireguardProcess> start(const std::string& name, std::chrono::milliseconds limit,
                                                   std::string& error);
    // Stops it: SIGTERM, then SIGKILL after kStopPatience.
    ~WireguardProcess();

    WireguardProcess(const WireguardProcess&) = delete;
    WireguardProcess& operator=(const WireguardProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Readable once the process has ended.
    int exitFd() const { return m_pidFd; }

    // One request of its control protocol ("get=1\n\n", "set=1\n...\n\n"); the reply through
    // its "errno=" line and the empty line after it, or empty on failure (`error` says why).
    std::string exchange(std::string_view request, std::string& error) const;

private:
    WireguardProcess(pid_t pid, int pidFd) : m_pid(pid), m_pidFd(pidFd) {}
    bool waitForSocket(const std::string& name, std::chrono::milliseconds limit, std::string& error);

    pid_t m_pid;
    int m_pidFd;
    int m_socketFolder = -1; // the child's /var/run/wireguard, opened while it runs
    std::string m_socketName;
};

// The errno a reply of the control protocol ends with, or -1 when it has none.
int replyErrno(std::string_view reply);

}
