/*
 * Declares the tunnel route handlers together with the stores and clock they read at request time.
 * The handlers are private; `install` is the only way they are reached.
 */
#pragma once
#include "clock.h"
#include "router.h"

#include <map>

namespace velmora::devserver {

class AccountStore;
class Catalogue;
class LeaseBook;
class NodeNetwork;
class SessionTokens;
struct TunnelLeaseRecord;

// /tunnel/lease, /tunnel/<id>/renew, /tunnel/<id>/release, /tunnel/<id>/console and
// /tunnel/<id>/console/release.
class TunnelRoutes {
public:
    // Only references to the stores are kept, so each store must outlive this object. The clock is
    // the source of "now" for the subscription check.
    TunnelRoutes(LeaseBook& leases, NodeNetwork& nodes, const Catalogue& catalogue, const AccountStore& accounts,
                 const SessionTokens& tokens, Clock clock)
        : m_leases(leases), m_nodes(nodes), m_catalogue(catalogue), m_accounts(accounts), m_tokens(tokens),
          m_clock(std::move(clock)) {}

    void install(Router& router);

    // Standard base64 of exactly 32 bytes, written the one canonical way (44 characters).
    static bool isX25519Key(const QString& text);

private:
    Reply lease(const ApiRequest& request);
    Reply renew(const ApiRequest& request, const QString& leaseId);
    Reply release(const ApiRequest& request, const QString& leaseId);
    Reply console(const ApiRequest& request, const QString& leaseId);
    Reply consoleRelease(const ApiRequest& request, const QString& leaseId);
    TunnelLeaseRecord& ownLease(const ApiRequest& request, const QString& leaseId);
    void checkAccount(const QString& accountId) const;
    QString serverKeyFor(const QString& nodeId);

    LeaseBook& m_leases;
    NodeNetwork& m_nodes;
    const Catalogue& m_catalogue;
    const AccountStore& m_accounts;
    const SessionTokens& m_tokens;
    Clock m_clock;
    // Maps a node id to the base64 public key made for it by `serverKeyFor`. It only grows, one
    // entry per node id first asked for.
    std::map<QString, QString> m_serverKeys;
};

}
