/*
 * Builds a local name server on a free loopback port that relays to a FakeDnsUpstream, and records
 * everything the server reports back. The constructor points the options at both ports and sets a
 * 500 ms relay limit. Tests adjust options, including the fake clock through useFakeClock, before
 * calling start, which passes them to LocalNameServer::start. start connects every callback to a
 * list or counter and makes allow the server's address opener; allowDelay, allowThrows and
 * allowAddsNothing shape what allow does. ask sends a query through relayToUpstream and waits for
 * the reply.
 */
#pragma once
// A local name server on a free loopback port, relaying to a fake upstream, with a fake
// address opener that records every call.
#include "routing/local_name_server.h"
#include "routing/upstream_relay.h"
#include "support/coro_test.h"
#include "support/fake_dns_upstream.h"

#include <QCoroTimer>
#include <stdexcept>

namespace velmora::test {

// One recorded call to the address opener: the addresses it was given and its wide flag.
struct AllowCall
{
    QStringList addresses;
    bool wide = false;
};

class NameServerHarness
{
public:
    FakeDnsUpstream upstream;
    quint16 port = freeUdpPort();
    QList<AllowCall> allowCalls;
    // Only calls that got past the delay and did not throw leave an entry here.
    QStringList events; // "allowed" when an addition finished
    QStringList statuses;
    QList<QStringList> consoleAddressCalls;
    int giveUps = 0;
    int resumes = 0;
    std::chrono::milliseconds allowDelay{0};
    bool allowThrows = false;
    bool allowAddsNothing = false;
    std::chrono::steady_clock::time_point clock{};
    NameServerOptions options;

    NameServerHarness()
    {
        options.listenPort = port;
        options.upstreamPort = upstream.port();
        options.relayLimit = std::chrono::milliseconds(500);
    }

    void useFakeClock()
    {
        // The lambda captures this, so the server reads the harness's clock field on each call and
        // the harness must outlive the server. After this, setClockSeconds moves time by hand.
        options.now = [this] { return clock; };
    }

    void setClockSeconds(int seconds)
    {
        // Absolute, not relative: setClockSeconds(90) sets the clock to the epoch plus 90 s,
        // whatever it held before.
        clock = std::chrono::steady_clock::time_point{} + std::chrono::seconds(seconds);
    }

    std::unique_ptr<LocalNameServer> start(const QStringList& domains, bool alwaysStart = false,
                                           const QString& upstreamDns = QStringLiteral("127.0.0.1"))
    {
        NameServerCallbacks callbacks;
        callbacks.onStatus = [this](const QString& text) { statuses.append(text); };
        callbacks.onGiveUp = [this] { ++giveUps; };
        callbacks.onResume = [this] { ++resumes; };
        callbacks.onConsoleAddresses = [this](const QStringList& list) { consoleAddressCalls.append(list); };
        return LocalNameServer::start(alwaysStart, domains, callbacks,
                                      [this](const QStringList& addresses, bool wide) { return allow(addresses, wide); },
                                      upstreamDns, options);
    }

    QCoro::Task<QStringList> allow(QStringList addresses, bool wide)
    {
        allowCalls.append({addresses, wide});
        if (allowDelay.count() > 0)
            co_await QCoro::sleepFor(allowDelay);
        if (allowThrows)
            throw std::runtime_error("control channel broke");
        events.append(QStringLiteral("allowed"));
        QStringList added;
        if (!allowAddsNothing) {
            for (const QString& address : addresses)
                added.append(address + QStringLiteral("/32"));
        }
        co_return added;
    }

    // Sends the query to the server's address and waits for the answer with its ID.
    std::optional<QByteArray> ask(const QByteArray& query, const QString& address = QStringLiteral("127.0.0.1"),
                                  std::chrono::milliseconds limit = std::chrono::seconds(2))
    {
        // runTask waits 2 s longer than the relay's own limit, so the relay's timeout decides the
        // outcome rather than runTask's. The two optionals are then merged into one.
        auto answer = runTask(relayToUpstream(query, QHostAddress(address), port, limit), limit + std::chrono::seconds(2));
        return answer ? *answer : std::nullopt;
    }
};

}
