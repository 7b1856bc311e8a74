#pragma once
#include "clock.h"
#include "dev_server_options.h"

#include <QObject>
#include <QTemporaryDir>
#include <memory>

namespace velmora::devserver {

class AccountStore;
class AuthRoutes;
class Catalogue;
class CatalogueRoutes;
class DevControlRoutes;
class FaultInjector;
class HttpFrontend;
class LeaseBook;
class MediaStore;
class NodeNetwork;
class OtpBook;
class PlaySessionRoutes;
class PlaySessionStore;
class RequestTally;
class Router;
class SessionTokens;
class SupportDesk;
class SupportRoutes;
class TargetResponders;
class TunnelRoutes;

// The whole development backend: reads the seed, builds the stores, starts the node echo
// endpoints and the ping-target responders, and serves the API. Runs on the thread that
// created it; tests create one in-process.
class DevServer : public QObject {
    Q_OBJECT
public:
    DevServer(DevServerOptions options, Clock clock = systemClock(), QObject* parent = nullptr);
    ~DevServer() override;

    // Loads the seed and starts listening; false with `error` set on any problem.
    bool start(QString* error);
    quint16 port() const { return m_port; }
    QString baseUrl() const;

private:
    void build(const class SeedReader& seed);

    DevServerOptions m_options;
    Clock m_clock;
    quint16 m_port = 0;

    std::unique_ptr<AccountStore> m_accounts;
    std::unique_ptr<OtpBook> m_codes;
    std::unique_ptr<SessionTokens> m_tokens;
    std::unique_ptr<PlaySessionStore> m_plays;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<MediaStore> m_media;
    std::unique_ptr<LeaseBook> m_leases;
    std::unique_ptr<FaultInjector> m_faults;
    std::unique_ptr<RequestTally> m_tally;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<AuthRoutes> m_authRoutes;
    std::unique_ptr<PlaySessionRoutes> m_playRoutes;
    std::unique_ptr<CatalogueRoutes> m_catalogueRoutes;
    std::unique_ptr<SupportRoutes> m_supportRoutes;
    std::unique_ptr<TunnelRoutes> m_tunnelRoutes;
    std::unique_ptr<DevControlRoutes> m_controlRoutes;
    // QObjects, owned by this object.
    SupportDesk* m_desk = nullptr;
    NodeNetwork* m_nodes = nullptr;
    std::unique_ptr<QTemporaryDir> m_nodeRunDir; // the real nodes' control sockets
    TargetResponders* m_targets = nullptr;
    HttpFrontend* m_frontend = nullptr;
};

}
