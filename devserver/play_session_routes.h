/*
 * Declares the route set for play sessions. It keeps references to the store, accounts, catalogue
 * and token checker, and the handlers it installs capture this object, so all of them must outlive
 * the router they are added to.
 */
#pragma once
#include "router.h"

namespace velmora::devserver {

class AccountStore;
class Catalogue;
class PlaySessionStore;
class SessionTokens;

// /sessions: start, heartbeat and end of play sessions.
class PlaySessionRoutes {
public:
    PlaySessionRoutes(PlaySessionStore& plays, const AccountStore& accounts, const Catalogue& catalogue,
                      const SessionTokens& tokens)
        : m_plays(plays), m_accounts(accounts), m_catalogue(catalogue), m_tokens(tokens) {}

    void install(Router& router);

private:
    Reply start(const ApiRequest& request);
    Reply heartbeat(const ApiRequest& request, const QString& id);
    Reply end(const ApiRequest& request, const QString& id);

    PlaySessionStore& m_plays;
    const AccountStore& m_accounts;
    const Catalogue& m_catalogue;
    const SessionTokens& m_tokens;
};

}
