#pragma once
// What the development backend's seed holds that end-to-end tests lean on, and the name
// server its leases name (127.0.0.53, port 53: root only).
#include "support/fake_dns_upstream.h"

#include <QString>
#include <functional>
#include <memory>

namespace velmora::test::seed {

inline const QString kGame = QStringLiteral("skyreach-arena");
inline const QString kExitNode = QStringLiteral("de-fra");
inline constexpr int kNodeDelayMs = 48; // de-fra's delay, with 4 ms of jitter either way
inline constexpr int kNodeJitterMs = 4;
// Where the tests' lease name server sends the game's hosts.
inline const QString kGameServer = QStringLiteral("34.1.2.3");

// A name server at the lease's address that answers each name with `addressFor(name)`;
// by default every name with kGameServer. Check isListening().
std::unique_ptr<FakeDnsUpstream> startLeaseNameServer(std::function<QString(const QString& name)> addressFor = {});

}
