#pragma once
#include "router.h"

namespace velmora::devserver {

class AccountStore;
class FaultInjector;
class LeaseBook;
class NodeNetwork;
class RequestTally;
class SessionTokens;
class SupportDesk;

// The control surface under /__dev/, installed only with --dev-control. Tests use it to play
// the parts of the world the client cannot: support revoking a session, a node slowing down,
// losing packets or going dark, an endpoint failing or answering late, support answering;
// and they read how often the client called each endpoint.
class DevControlRoutes {
public:
    DevControlRoutes(SessionTokens& tokens, AccountStore& accounts, NodeNetwork& nodes, FaultInjector& faults,
                     RequestTally& tally, SupportDesk& desk, LeaseBook& leases)
        : m_tokens(tokens), m_accounts(accounts), m_nodes(nodes), m_faults(faults), m_tally(tally), m_desk(desk),
          m_leases(leases) {}

    void install(Router& router);

private:
    Reply state();
    Reply revoke(const ApiRequest& request);
    Reply setNode(const ApiRequest& request, const QString& key);
    Reply addFault(const ApiRequest& request);
    Reply clearFaults();
    Reply supportReply(const ApiRequest& request, const QString& ticketId);
    Reply supportStatus(const ApiRequest& request, const QString& ticketId);
    Reply supportRead(const QString& ticketId);
    Reply account(const ApiRequest& request, const QString& phone);

    SessionTokens& m_tokens;
    AccountStore& m_accounts;
    NodeNetwork& m_nodes;
    FaultInjector& m_faults;
    RequestTally& m_tally;
    SupportDesk& m_desk;
    LeaseBook& m_leases;
};

}
