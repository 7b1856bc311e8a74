#pragma once
#include "routing/route_manager.h"
#include "tunnel/uapi_status.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

// The live control channel of one connection's tunnel: learns the peer's AllowedIPs once
// ("prime"), then adds the addresses the local name server resolves for the game, each with
// an on-link route on the tunnel adapter. It never removes entries. Problems go to
// `onProblem` (the connection log); warnings that repeat while the channel glitches are
// written once until a success re-arms them.
class UapiClient : public QObject
{
    Q_OBJECT
public:
    using ProblemSink = std::function<void(const QString& message)>;
    using RouteAdder = std::function<QCoro::Task<TunnelRouteOutcome>(QString prefix)>;

    struct Options
    {
        QString tunnelName = QStringLiteral("velmora");
        QString channelPath;                                  // empty: the platform's path for the tunnel name
        std::chrono::milliseconds exchangeLimit = std::chrono::seconds(1); // how long a caller waits
        // Whole /24s this connection opens for wide answers; past it each address is opened
        // alone, so answers from a console's network cannot grow the peer without bound.
        int maxWidePrefixes = 64;
    };

    // `endpoint` is the lease's "host:port"; `addRoute` puts an on-link route on the tunnel
    // adapter (RouteManager::addTunnelRoute).
    UapiClient(QString serverPublicKey, QString endpoint, ProblemSink onProblem, RouteAdder addRoute,
               Options options, QObject* parent = nullptr);
    UapiClient(QString serverPublicKey, QString endpoint, ProblemSink onProblem, RouteAdder addRoute,
               QObject* parent = nullptr);

    // One request and its reply; exchanges run one after another in call order. Never raises.
    QCoro::Task<UapiReply> exchange(QString request);
    // True when priming is over (the peer found, or live routing switched off); false when
    // the channel glitched and the next call should try again.
    QCoro::Task<bool> prime();
    // The AllowedIPs entries added for these addresses ("a.b.c.d/32", or "a.b.c.0/24" when
    // wide and the connection's bound of /24s is not reached); empty when nothing was new or
    // the channel cannot add.
    QCoro::Task<QStringList> allowAddresses(QStringList addresses, bool wide);
    void reportProblem(const QString& message, const QString& debugText = {}, const QString& onceKey = {});

    // A public unicast IPv4 address in dotted form.
    static bool isAllowableAddress(const QString& text);

    bool liveRouting() const { return m_liveRouting; }
    bool everythingRouted() const { return m_everythingRouted; }
    std::optional<QString> endpointHost() const { return m_endpointHost; }

private:
    void reset();
    QCoro::Task<bool> primeOnce();

    QString m_tunnelName;
    QString m_channelPath;
    std::chrono::milliseconds m_exchangeLimit;
    int m_maxWidePrefixes;
    int m_liveWidePrefixes = 0;
    QString m_serverPublicKey;
    std::optional<QString> m_endpointHost;
    ProblemSink m_onProblem;
    RouteAdder m_addRoute;

    QSet<QString> m_allowedEntries;
    QSet<QString> m_widePrefixes;
    QSet<QString> m_reportedKeys;
    bool m_liveRouting = false;
    bool m_everythingRouted = false;
    bool m_primed = false;
    std::optional<QFuture<bool>> m_pendingPrime;
    std::optional<QString> m_peerKeyHex;
    int m_glitchCount = 0;
    QFuture<void> m_exchangeTail;
};

}
