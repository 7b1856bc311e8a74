#pragma once
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

namespace velmora {

class LocalNameServer;

// The console's side of the connection's name server: listeners on console gateway
// addresses and the routes a console needs early. Behind an interface so the sharing
// controller can be driven by a scripted server.
class ConsoleNameServer
{
public:
    virtual ~ConsoleNameServer() = default;

    // The server behind it; two handles of one server are the same server.
    virtual const void* identity() const = 0;
    // The object whose life is the server's, when there is one (none for stand-ins).
    virtual QObject* lifetime() const { return nullptr; }
    // A console listener with the server's default retry window.
    virtual QCoro::Task<bool> addConsoleListener(QString address) = 0;
    virtual QStringList consoleAddresses() const = 0;
    virtual void dropConsoleListeners() = 0;
    // A probe query to the address answered within 1.5 s.
    virtual QCoro::Task<bool> selfTest(QString address) = 0;
    virtual QCoro::Task<int> reopenAddresses(QStringList addresses) = 0;
    virtual QCoro::Task<int> prewarmConsoleNames() = 0;

    // The connection's real server; calls on a server that is gone do nothing.
    static std::shared_ptr<ConsoleNameServer> of(LocalNameServer* server);
};

}
