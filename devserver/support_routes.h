#pragma once
#include "router.h"

namespace velmora::devserver {

class MediaStore;
class SessionTokens;
class SupportDesk;
struct SupportTicket;

// /support/tickets: the list, a conversation (with the long poll), a new conversation, a
// message and an image. A token only ever reaches its own account's conversations.
class SupportRoutes {
public:
    SupportRoutes(SupportDesk& desk, MediaStore& media, const SessionTokens& tokens, int holdMs)
        : m_desk(desk), m_media(media), m_tokens(tokens), m_holdMs(holdMs) {}

    void install(Router& router);

    // The checks the client runs before sending; the server runs them too.
    static QMap<QString, QString> subjectErrors(const QString& subject);
    static QMap<QString, QString> bodyErrors(const QString& body);

private:
    Reply list(const ApiRequest& request);
    Reply thread(const ApiRequest& request, const QString& ticketId);
    Reply create(const ApiRequest& request);
    Reply message(const ApiRequest& request, const QString& ticketId);
    Reply image(const ApiRequest& request, const QString& ticketId);
    SupportTicket& ownTicket(const ApiRequest& request, const QString& ticketId, bool forWriting);

    SupportDesk& m_desk;
    MediaStore& m_media;
    const SessionTokens& m_tokens;
    int m_holdMs;
};

}
