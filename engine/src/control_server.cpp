/*
 * Runs a Unix-domain stream socket that takes one request per connection, driven by a poll loop
 * the caller owns. create makes the folder and refuses if a live listener already answers on the
 * path. It then removes a stale file and binds with owner-only permissions; the destructor closes
 * every client and removes the file. On each turn the caller appends addWatched's descriptors
 * after its own, polls, then hands the same vector and its own count to serve. serve accepts
 * clients, reads until a request ends in a blank line, sends the Answer's reply and closes, then
 * drops clients older than kClientPatience.
 */
#include "control_server.h"

#include "engine_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmora::engine {

namespace {

// Copies the path with its terminating NUL; a path that fills sun_path is refused, so the NUL
// always fits.
bool fillAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A socket file nobody answers on is what a crashed engine leaves; a live one means
// another engine serves this tunnel.
bool anotherEngineListens(const sockaddr_un& address)
{
    // Only a successful connect counts as another engine; a failure of any kind, including
    // creating the probe socket, reports none.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return answered;
}

// Loops over partial sends. MSG_NOSIGNAL turns a closed peer into an error return instead of
// SIGPIPE, and any error or zero-byte send ends the loop silently with the rest unsent.
void sendAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        data.remove_prefix(size_t(sent));
    }
}

}

// An unset or empty VELMORA_RUN_DIR falls back to /var/run; the name is used as given.
std::string controlSocketPath(const std::string& name)
{
    const char* overridden = std::getenv("VELMORA_RUN_DIR");
    const std::string base = overridden && *overridden ? overridden : "/var/run";
    return base + "/amneziawg/" + name + ".sock";
}

std::unique_ptr<ControlServer> ControlServer::create(const std::string& path, Answer answer, std::string& error)
{
    sockaddr_un address;
    if (!fillAddress(path, address)) {
        error = "control socket path is too long: " + path;
        return nullptr;
    }
    // Only the last folder level is created, and an existing one is accepted.
    const std::string folder = path.substr(0, path.rfind('/'));
    if (::mkdir(folder.c_str(), 0755) < 0 && errno != EEXIST) {
        error = "creating " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    // The leftover file is unlinked only after the probe finds no listener, so a running engine's
    // socket is never removed here.
    if (anotherEngineListens(address)) {
        error = "another engine already serves " + path;
        return nullptr;
    }
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("control socket: ") + std::strerror(errno);
        return nullptr;
    }
    // Created without any access for others, then listened on.
    const mode_t previous = ::umask(0177);
    // The 0177 umask is in effect only around bind, so the file is created owner-only. umask is
    // process-wide, so other threads creating files meanwhile get it too.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(previous);
    // errno names whichever of bind, chmod or listen failed; the message is built before close and
    // unlink can change errno.
    if (bound < 0 || ::chmod(path.c_str(), 0600) < 0 || ::listen(fd, 16) < 0) {
        error = "control socket " + path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<ControlServer>(new ControlServer(fd, path, std::move(answer)));
}

ControlServer::ControlServer(int fd, std::string path, Answer answer)
    : m_fd(fd), m_path(std::move(path)), m_answer(std::move(answer))
{
}

// Closes clients before the listener and removes the socket file, so a later create finds no stale
// path.
ControlServer::~ControlServer()
{
    for (const Client& client : m_clients)
        ::close(client.fd);
    ::close(m_fd);
    ::unlink(m_path.c_str());
}

// The listener comes first, then clients in vector order; serve matches by descriptor, not by
// position.
void ControlServer::addWatched(std::vector<pollfd>& watched) const
{
    watched.push_back({m_fd, POLLIN, 0});
    for (const Client& client : m_clients)
        watched.push_back({client.fd, POLLIN, 0});
}

void ControlServer::serve(const std::vector<pollfd>& watched, size_t first)
{
    // Ready descriptors are copied out first because accept and erase change m_clients during the
    // loop; matching by fd then finds each client wherever it sits.
    std::vector<int> ready;
    for (size_t i = first; i < watched.size(); ++i)
        if (watched[i].revents != 0)
            ready.push_back(watched[i].fd);
    for (const int fd : ready) {
        if (fd == m_fd) {
            accept();
            continue;
        }
        // A ready fd with no matching client is skipped.
        const auto client = std::find_if(m_clients.begin(), m_clients.end(), [&](const Client& c) { return c.fd == fd; });
        if (client != m_clients.end() && !readFrom(*client)) {
            ::close(client->fd);
            m_clients.erase(client);
        }
    }
    // Runs on every call, so a client is closed once kClientPatience (5 s) has passed since it was
    // accepted, even while still sending.
    dropIdle();
}

void ControlServer::accept()
{
    // Drains the backlog until accept4 fails (EAGAIN on the non-blocking listener, or any error).
    // Connections beyond kMaxClients are accepted and closed at once rather than left queued.
    while (true) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (m_clients.size() >= kMaxClients) {
            ::close(fd);
            continue;
        }
        // since is the time of acceptance, not of last activity.
        m_clients.push_back({fd, {}, std::chrono::steady_clock::now()});
    }
}

bool ControlServer::readFrom(Client& client)
{
    char buffer[4096];
    while (true) {
        const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        // The search restarts one byte before the new data, so a blank line split across reads is
        // still found: an old "…\n" plus a new "\n…" matches at the old last byte.
        const size_t searchFrom = client.request.empty() ? 0 : client.request.size() - 1;
        client.request.append(buffer, size_t(got));
        const size_t end = client.request.find("\n\n", searchFrom);
        if (end != std::string::npos) {
            // The answer sees the request up to and including the first blank line; any bytes
            // after it are discarded.
            const std::string reply = m_answer(std::string_view(client.request).substr(0, end + 2));
            // Replies are small: write them blocking, with a short limit for a reader that stalls.
            ::fcntl(client.fd, F_SETFL, ::fcntl(client.fd, F_GETFL) & ~O_NONBLOCK);
            // SO_SNDTIMEO of one second bounds each send call; a send that times out ends sendAll
            // with the reply cut short.
            timeval patience{1, 0};
            ::setsockopt(client.fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
            sendAll(client.fd, reply);
            // Returning false after a reply makes serve close the connection: one request per
            // connection.
            return false;
        }
        // Checked after the blank-line search, so a request that completes in the read that
        // crosses kMaxRequest (1 MiB) is still answered.
        if (client.request.size() > kMaxRequest) {
            engineLog("control: request over %zu bytes dropped", kMaxRequest);
            return false;
        }
    }
}

void ControlServer::dropIdle()
{
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(m_clients, [&](const Client& client) {
        if (now - client.since < kClientPatience)
            return false;
        ::close(client.fd);
        return true;
    });
}

}
