#pragma once
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

namespace velmora {

// Where the computer's own name lookups go while the tunnel runs, one implementation per
// system: the tunnel adapter's DNS server on Windows; systemd-resolved's settings for the
// tunnel's link, or the resolver file, on Linux. Nothing here throws.
class SystemResolver
{
public:
    // Where the Linux side keeps and changes things; empty values are the system's own.
    struct Places
    {
        QString resolverFile;  // /etc/resolv.conf
        QString keptFile;      // the earlier resolver file, kept with the tunnel's files
        std::function<bool()> resolvedRuns; // whether systemd-resolved serves this computer
    };

    virtual ~SystemResolver() = default;

    // The computer asks the name server at the address; true when that is in place.
    virtual QCoro::Task<bool> pointAt(QString address) = 0;
    // The name server the tunnel's configuration names, once the tunnel is up: the Windows
    // engine gives it to its adapter itself; Linux points the computer at it here.
    virtual QCoro::Task<> applyConfiguredDns(QString address) = 0;
    // Empties the system's cache of names; a failure is only logged, and where there is no
    // cache nothing runs.
    virtual QCoro::Task<> flushCache() = 0;
    // Puts back what pointAt changed, also what an earlier run left; nothing when nothing is
    // changed.
    virtual QCoro::Task<> restore() = 0;

    static std::shared_ptr<SystemResolver> forSystem(CommandRunner runner, Places places = {});
};

// The tunnel adapter's DNS and the system's name cache on Windows: netsh and ipconfig.
// The adapter and its setting go with the tunnel, so there is nothing to put back.
class NetshSystemResolver : public SystemResolver
{
public:
    explicit NetshSystemResolver(CommandRunner runner);

    QCoro::Task<bool> pointAt(QString address) override;
    QCoro::Task<> applyConfiguredDns(QString address) override;
    QCoro::Task<> flushCache() override;
    QCoro::Task<> restore() override;

private:
    CommandRunner m_runner;
};

}
