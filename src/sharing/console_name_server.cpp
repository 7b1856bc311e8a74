/*
 * Adapts a LocalNameServer to the ConsoleNameServer interface. The adapter holds the server
 * through a QPointer. Each member call first checks that the server still exists, and returns
 * false, 0, an empty list or nothing if it does not. Only selfTest, a static probe, works without
 * a server.
 */
#include "sharing/console_name_server.h"

#include "routing/local_name_server.h"

namespace velmora {

namespace {
class LocalConsoleNameServer : public ConsoleNameServer
{
public:
    // The raw pointer is kept apart from the QPointer, so identity() keeps its value after the
    // server is destroyed while lifetime() returns null.
    explicit LocalConsoleNameServer(LocalNameServer* server) : m_server(server), m_identity(server) {}

    const void* identity() const override { return m_identity; }
    QObject* lifetime() const override { return m_server.data(); }

    QCoro::Task<bool> addConsoleListener(QString address) override
    {
        if (!m_server)
            co_return false;
        // The listener is added with a six-second window, which this adapter fixes for every
        // console address.
        co_return co_await m_server->addListener(std::move(address), std::chrono::seconds(6), true);
    }

    QStringList consoleAddresses() const override { return m_server ? m_server->consoleAddresses() : QStringList(); }

    void dropConsoleListeners() override
    {
        if (m_server)
            m_server->dropConsoleListeners();
    }

    QCoro::Task<bool> selfTest(QString address) override
    {
        co_return co_await LocalNameServer::selfTest(std::move(address), std::chrono::milliseconds(1500));
    }

    QCoro::Task<int> reopenAddresses(QStringList addresses) override
    {
        if (!m_server)
            co_return 0;
        co_return co_await m_server->reopenAddresses(std::move(addresses));
    }

    QCoro::Task<int> prewarmConsoleNames() override
    {
        if (!m_server)
            co_return 0;
        co_return co_await m_server->prewarmConsoleNames();
    }

private:
    QPointer<LocalNameServer> m_server;
    const void* m_identity;
};
}

std::shared_ptr<ConsoleNameServer> ConsoleNameServer::of(LocalNameServer* server)
{
    // A null server gives a null handle rather than an adapter whose calls always fail.
    if (!server)
        return nullptr;
    return std::make_shared<LocalConsoleNameServer>(server);
}

}
