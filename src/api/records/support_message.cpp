/*
 * Reads and writes one support message. The sender text goes through messageSenderFromText, which
 * is declared with SupportTicket; that is why support_ticket.h is included.
 */
#include "api/records/support_message.h"

#include "api/json_readers.h"
#include "api/records/support_ticket.h"

namespace velmora {

SupportMessage SupportMessage::fromJson(const QJsonObject& json)
{
    SupportMessage m;
    m.id = json::requiredText(json, QStringLiteral("id"));
    m.sender = messageSenderFromText(json::requiredText(json, QStringLiteral("sender")));
    m.body = json::requiredText(json, QStringLiteral("body"));
    m.createdAt = json::requiredDateTime(json, QStringLiteral("createdAt"));
    // The author name and both attachment fields may be absent, and they stay none.
    m.authorName = json::optionalText(json, QStringLiteral("authorName"));
    m.attachmentPath = json::optionalText(json, QStringLiteral("attachmentPath"));
    m.attachmentToken = json::optionalText(json, QStringLiteral("attachmentToken"));
    return m;
}

OrderedJson SupportMessage::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    // sender is written back through enumName, using the MessageSender table.
    out.insert(QStringLiteral("sender"), enumName(sender));
    out.insert(QStringLiteral("body"), body);
    out.insert(QStringLiteral("createdAt"), json::dateTimeText(createdAt));
    // textValue writes each optional key even when it is none, so the output always has all seven
    // keys.
    out.insert(QStringLiteral("authorName"), json::textValue(authorName));
    out.insert(QStringLiteral("attachmentPath"), json::textValue(attachmentPath));
    out.insert(QStringLiteral("attachmentToken"), json::textValue(attachmentToken));
    return out;
}

}
