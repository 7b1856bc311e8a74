/*
 * Drives DNS load at relays over loopback UDP with plain sockets, off the relay's event loop.
 * measureLatency keeps one query in flight on one socket, walking the targets in turn each round
 * and timing each round trip, while measureThroughput keeps one query outstanding on each of
 * several sockets and sends the next once one is answered or has waited a second. An answer is
 * matched to its query only by the 16-bit ID in its first two bytes; other datagrams are read and
 * dropped. percentile reduces a latency series to one figure.
 */
#include "udp_load.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int openClient()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    return fd;
}

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return to;
}

void sendQuery(int fd, const std::string& query, std::uint16_t port)
{
    const sockaddr_in to = loopback(port);
    ::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Reads until the answer with the ID arrives or the wait runs out.
bool awaitAnswer(int fd, std::uint16_t id, std::chrono::milliseconds limit)
{
    // The deadline is fixed once, so datagrams with other IDs do not extend the wait past limit.
    const auto deadline = Clock::now() + limit;
    unsigned char buffer[1500];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            return false;
        const ssize_t size = ::recv(fd, buffer, sizeof buffer, 0);
        // A late answer to an earlier query that already counted as lost carries an older ID and
        // is skipped.
        if (size >= 2 && ((buffer[0] << 8) | buffer[1]) == id)
            return true;
    }
}

}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[index];
}

std::vector<LatencySeries> measureLatency(const std::vector<Target>& targets, const std::vector<QueryMaker>& queries,
                                          int rounds)
{
    std::vector<LatencySeries> series(targets.size());
    const int fd = openClient();
    // Incremented before every query, so up to 65535 consecutive queries carry distinct IDs before
    // the 16-bit value wraps.
    std::uint16_t id = 1;
    for (int round = 0; round < rounds; ++round) {
        for (size_t t = 0; t < targets.size(); ++t) {
            ++id;
            // n is the round, so within one round every target is asked the same name.
            const std::string query = queries[t](id, round);
            const auto started = Clock::now();
            sendQuery(fd, query, targets[t].port);
            if (awaitAnswer(fd, id, std::chrono::milliseconds(1000)))
                series[t].micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
            else
                ++series[t].lost;
        }
    }
    ::close(fd);
    return series;
}

Throughput measureThroughput(const Target& target, const QueryMaker& query, int clients,
                             std::chrono::milliseconds duration)
{
    struct Client
    {
        int fd;
        std::uint16_t id;
        Clock::time_point sent;
    };
    std::vector<Client> all;
    std::vector<pollfd> polls;
    int n = 0;
    for (int i = 0; i < clients; ++i) {
        // Starting IDs 1, 1001, 2001 and so on; each socket sees only its own answers.
        Client c{openClient(), std::uint16_t(1000 * i + 1), Clock::now()};
        sendQuery(c.fd, query(c.id, n++), target.port);
        all.push_back(c);
        polls.push_back({c.fd, POLLIN, 0});
    }
    Throughput result;
    std::uint64_t answered = 0;
    const auto started = Clock::now();
    const auto end = started + duration;
    unsigned char buffer[1500];
    while (Clock::now() < end) {
        // At most 50 ms, so timeouts are still checked when no socket has data.
        if (::poll(polls.data(), polls.size(), 50) < 0)
            break;
        const auto now = Clock::now();
        for (size_t i = 0; i < all.size(); ++i) {
            Client& c = all[i];
            bool next = false;
            if (polls[i].revents & POLLIN) {
                const ssize_t size = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (size >= 2 && ((buffer[0] << 8) | buffer[1]) == c.id) {
                    ++answered;
                    next = true;
                }
            } else if (now - c.sent > std::chrono::milliseconds(1000)) {
                ++result.lost;
                next = true;
            }
            // Answered or timed out, the client sends its next query at once with the next ID.
            if (next) {
                c.id = std::uint16_t(c.id + 1);
                c.sent = now;
                sendQuery(c.fd, query(c.id, n++), target.port);
            }
        }
    }
    // Measured to the loop's actual end, which can pass the duration by one poll wait; queries
    // still outstanding then count neither as answered nor lost.
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    result.queriesPerSecond = double(answered) / seconds;
    for (const Client& c : all)
        ::close(c.fd);
    return result;
}
