#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pollfd;

namespace velmora::engine {

// "<run folder>/amneziawg/<name>.sock"; the run folder is /var/run unless VELMORA_RUN_DIR
// names another (tests, parallel runs). The client computes the same path.
std::string controlSocketPath(const std::string& name);

// The control socket: a Unix socket only root can open (mode 0600 in a root folder),
// one request per connection, answered and closed. Driven by the engine's poll loop.
class ControlServer
{
public:
    using Answer = std::function<std::string(std::string_view request)>;
    static constexpr size_t kMaxRequest = 1 << 20;
    static constexpr size_t kMaxClients = 16;
    static constexpr std::chrono::seconds kClientPatience{5};

    static std::unique_ptr<ControlServer> create(const std::string& path, Answer answer, std::string& error);
    ~ControlServer();

    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // The descriptors to watch for reading, after the caller's own.
    void addWatched(std::vector<pollfd>& watched) const;
    // Handles every descriptor of `watched` from `first` on that has events.
    void serve(const std::vector<pollfd>& watched, size_t first);

private:
    struct Client
    {
        int fd;
        std::string request;
        std::chrono::steady_clock::time_point since;
    };

    ControlServer(int fd, std::string path, Answer answer);
    void accept();
    bool readFrom(Client& client); // false when the client is done with
    void dropIdle();

    int m_fd;
    std::string m_path;
    Answer m_answer;
    std::vector<Client> m_clients;
};

}
