/*
 * Declares the handlers for sign-in, sign-out, profile and device registration; it holds
 * references to the stores it uses, so they must outlive it.
 */
#pragma once
#include "router.h"

namespace velmora::devserver {

class AccountStore;
class OtpBook;
class PlaySessionStore;
class SessionTokens;

// /auth/request-code, /auth/verify, /auth/logout, /me and /devices.
class AuthRoutes {
public:
    AuthRoutes(AccountStore& accounts, OtpBook& codes, SessionTokens& tokens, const PlaySessionStore& plays,
               bool revealCodes)
        : m_accounts(accounts), m_codes(codes), m_tokens(tokens), m_plays(plays), m_revealCodes(revealCodes) {}

    void install(Router& router);

private:
    Reply requestCode(const ApiRequest& request);
    Reply verify(const ApiRequest& request);
    Reply logout(const ApiRequest& request);
    Reply me(const ApiRequest& request);
    Reply registerDevice(const ApiRequest& request);

    AccountStore& m_accounts;
    OtpBook& m_codes;
    SessionTokens& m_tokens;
    const PlaySessionStore& m_plays;
    // When set, request-code answers with and logs the issued code itself.
    bool m_revealCodes;
};

}
