#pragma once
#include "dev_server_options.h"

#include <QString>
#include <QStringList>

namespace velmora::test {

class DevServerFixture;

// Everything beyond this namespace's physical links, as a namespace of its own: it holds the
// far end of each given veth link as that link's gateway, forwards between them, and serves
// the development backend (and so its nodes) on a public address. The endpoint is then
// reached through the default route, as on a real network, and the endpoint pin is real.
class GatewayWorld
{
public:
    static constexpr const char* kBackendHost = "203.0.113.50";

    struct Link
    {
        QString name;    // made here, "phys0"
        QString address; // this side, "192.0.2.2/24"
        QString gateway; // the world's side, "192.0.2.1"
    };

    explicit GatewayWorld(const QList<Link>& links);
    ~GatewayWorld();

    bool ready() const { return m_ready; }
    const QString& error() const { return m_error; }
    const QString& name() const { return m_name; }

    // The test backend's options with its address in the world and its real nodes' links
    // ending there; the names and game servers stay the test's own.
    devserver::DevServerOptions backendOptions() const;
    // Starts a backend made with backendOptions() inside the world.
    bool startBackend(DevServerFixture& backend);

private:
    bool ip(const QStringList& arguments);

    QString m_name;
    bool m_ready = false;
    QString m_error;
};

}
