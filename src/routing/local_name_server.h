#pragma once
#include "routing/domain_matcher.h"
#include "routing/upstream_health.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>


namespace velmora {

class DatagramSocket;
class UapiClient;

// Adds the addresses to the tunnel peer's allowed addresses (the live control channel's
// allowAddresses) and returns the prefixes that were actually added.
using AllowAddresses = std::function<QCoro::Task<QStringList>(const QStringList& addresses, bool wide)>;

struct NameServerCallbacks
{
    std::function<void(const QStringList&)> onConsoleAddresses;
    std::function<void(const QString&)> onStatus;
    std::function<void()> onGiveUp;
    // After a give-up the upstream answered again and the server serves this computer on
    // 127.0.0.1 again.
    std::function<void()> onResume;
};

struct NameServerOptions
{
    quint16 listenPort = 53;
    quint16 upstreamPort = 53;
    std::chrono::milliseconds relayLimit{4000};
    // After a give-up, how often the upstream is asked whether it answers again.
    std::chrono::milliseconds upstreamCheckPeriod{30000};
    // Relays waiting for the upstream at once; further queries wait with the system.
    int maxRelays = 256;
    // Addresses of one answer opened in the tunnel; the rest of a longer answer is not.
    int maxAddressesPerAnswer = 32;
    std::function<std::chrono::steady_clock::time_point()> now; // steady clock when empty
    QStringList prewarmNames; // the console platform's hosts when empty
};

// The DNS responder on 127.0.0.1 (and later the tunnel address and console gateways) that
// relays every query upstream and, for the game's names, opens the answered addresses in
// the tunnel before the answer reaches the asker.
class LocalNameServer : public QObject
{
    Q_OBJECT
public:
    // The name that selfTest asks for; the server answers it itself.
    static const QString kProbeName;
    static QStringList consolePlatformHosts();

    // None when the lease has no names and nothing else needs the server, when 127.0.0.1
    // cannot be bound, or when the upstream is no literal IPv4 address.
    static std::unique_ptr<LocalNameServer> start(bool alwaysStart, const QStringList& leaseDomains,
                                                  NameServerCallbacks callbacks, AllowAddresses allow,
                                                  const QString& upstreamDns, NameServerOptions options = {});
    // The same with the connection's control channel client opening the addresses; the
    // server keeps the client for its own life.
    static std::unique_ptr<LocalNameServer> start(bool alwaysStart, const QStringList& leaseDomains,
                                                  NameServerCallbacks callbacks, std::unique_ptr<UapiClient> uapi,
                                                  const QString& upstreamDns, NameServerOptions options = {});
    ~LocalNameServer() override;

    QCoro::Task<bool> addListener(QString address,
                                  std::chrono::milliseconds retryWindow = std::chrono::seconds(6),
                                  bool console = false);
    QStringList listenerAddresses() const;
    QStringList consoleAddresses() const;
    void dropConsoleListeners();
    void giveUp();
    void stop();
    QCoro::Task<int> prewarmConsoleNames();
    // Opens the addresses again; `wide` as for a console's answers (their whole /24).
    QCoro::Task<int> reopenAddresses(QStringList addresses, bool wide = true);
    // Every address this server has opened in the tunnel, oldest first, so a connection
    // built again can open them in its new tunnel before the game asks again.
    QStringList openedAddresses() const { return m_opened; }

    // True when a datagram asking for the probe name, sent to the address, is answered.
    static QCoro::Task<bool> selfTest(QString address,
                                      std::chrono::milliseconds limit = std::chrono::milliseconds(1500),
                                      quint16 port = 53);

    bool isStopped() const { return m_stopped; }
    bool hasGivenUp() const { return m_givenUp; }
    bool upstreamGaveUp() const;
    int upstreamFailures() const;
    int relaysInFlight() const { return m_relays; }

private:
    struct Listener
    {
        QPointer<DatagramSocket> socket;
        QString address;
        bool console = false;
        bool announced = false;
    };

    LocalNameServer(DomainMatcher matcher, NameServerCallbacks callbacks, AllowAddresses allow,
                    QHostAddress upstream, NameServerOptions options);

    void adopt(std::unique_ptr<DatagramSocket> socket, const QString& address, bool console);
    void readPending(DatagramSocket* socket);
    QCoro::Task<> handleQuery(QByteArray query, QHostAddress sender, quint16 senderPort,
                              QPointer<DatagramSocket> listener);
    QCoro::Task<> handleQueryUnguarded(QByteArray query, QHostAddress sender, quint16 senderPort,
                                       QPointer<DatagramSocket> listener);
    void countFailure();
    QCoro::Task<> watchUpstream();
    bool resume();
    void releaseRelay();
    void setReading(bool on);
    Listener* findListener(const DatagramSocket* socket);
    void closeListener(Listener& listener);
    void status(const QString& text) const;

    DomainMatcher m_matcher;
    NameServerCallbacks m_callbacks;
    AllowAddresses m_allow;
    QStringList m_opened;
    void rememberOpened(const QStringList& addresses);
    QHostAddress m_upstream;
    NameServerOptions m_options;
    std::vector<Listener> m_listeners;
    UpstreamHealth* m_health;
    int m_relays = 0;
    bool m_reading = true;
    bool m_givenUp = false;
    bool m_stopped = false;
};

}
