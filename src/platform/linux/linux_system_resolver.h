#pragma once
#include "routing/system_resolver.h"

#include <QByteArray>

namespace velmora {

// The computer's name lookups on Linux. Where systemd-resolved serves the computer, the
// tunnel's link gets the name server and the routing domain "~." (so every lookup prefers
// it) through `resolvectl`, and is reverted at the end. Elsewhere the resolver file is
// replaced, atomically where it can be, by one that names the server; the earlier file is
// kept with the tunnel's files and put back by `restore`, also by the next start after a
// run that ended without it. A file another program has rewritten meanwhile is left alone.
class LinuxSystemResolver : public SystemResolver
{
public:
    LinuxSystemResolver(CommandRunner runner, Places places);

    QCoro::Task<bool> pointAt(QString address) override;
    QCoro::Task<> applyConfiguredDns(QString address) override;
    QCoro::Task<> flushCache() override;
    QCoro::Task<> restore() override;

    // The first line of a resolver file of ours.
    static const QByteArray kMarker;
    // The resolver file naming the address: the marker, the name server, then the search
    // and option lines of the earlier file.
    static QByteArray resolverText(const QString& address, const QByteArray& earlier);

private:
    bool resolvedRuns() const;
    bool replaceFile(const QString& address);
    void putFileBack();

    CommandRunner m_runner;
    Places m_places;
    bool m_linkSet = false;
};

}
