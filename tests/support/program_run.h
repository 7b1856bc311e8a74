#pragma once
// Running system tools (ip, nft, sysctl) from end-to-end tests while the test's event loop
// keeps running: the backend's echo endpoints and the name server live in the test process,
// and a blocked loop answers no ping and no query.
#include <QString>
#include <QStringList>

namespace velmora::test {

struct Run
{
    int exitCode = -1; // also for a crash or a program stopped at its limit
    QString output;    // standard output and error, merged
};

Run run(const QString& program, const QStringList& arguments, int limitMs = 15000);

// A command inside the network namespace `space` (ip netns exec).
Run inNamespace(const QString& space, QStringList arguments, int limitMs = 15000);

// The interface the kernel's route to `address` leaves by (ip route get), or its whole
// answer when it names none.
QString leavesBy(const QString& address);

// The prefix length of a dotted IPv4 mask ("255.255.255.0" gives 24).
int prefixLength(const QString& mask);

}
