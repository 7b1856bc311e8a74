/*
 * Reads and writes a support conversation summary, and holds messageSenderFromText, which
 * SupportMessage also uses. The required keys describe the conversation and its latest message;
 * the user fields and the two read times are optional. toJson writes all thirteen keys in the
 * order fromJson reads them, with the optional ones going through textValue and dateTimeValue.
 */
#include "api/records/support_ticket.h"

#include "api/json_readers.h"

namespace velmora {

MessageSender messageSenderFromText(const QString& text)
{
    // user, the first MessageSender value, is passed as the second argument of enumFromName.
    return enumFromName(text, MessageSender::user);
}

SupportTicket SupportTicket::fromJson(const QJsonObject& json)
{
    SupportTicket t;
    t.id = json::requiredText(json, QStringLiteral("id"));
    t.subject = json::requiredText(json, QStringLiteral("subject"));
    // status passes waiting, the field's default, as the second argument.
    t.status = enumFromName(json::requiredText(json, QStringLiteral("status")), TicketStatus::waiting);
    t.createdAt = json::requiredDateTime(json, QStringLiteral("createdAt"));
    t.lastMessageAt = json::requiredDateTime(json, QStringLiteral("lastMessageAt"));
    // lastSender goes through the same helper as a message's sender.
    t.lastSender = messageSenderFromText(json::requiredText(json, QStringLiteral("lastSender")));
    t.preview = json::requiredText(json, QStringLiteral("preview"));
    t.messageCount = json::requiredInt(json, QStringLiteral("messageCount"));
    // hasUnreadForUser is required, unlike the read times below.
    t.hasUnreadForUser = json::requiredBool(json, QStringLiteral("hasUnreadForUser"));
    t.userId = json::optionalText(json, QStringLiteral("userId"));
    t.userPhone = json::optionalText(json, QStringLiteral("userPhone"));
    // The read times stay none when the answer lacks them.
    t.userReadAt = json::optionalDateTime(json, QStringLiteral("userReadAt"));
    t.adminReadAt = json::optionalDateTime(json, QStringLiteral("adminReadAt"));
    return t;
}

OrderedJson SupportTicket::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("subject"), subject);
    out.insert(QStringLiteral("status"), enumName(status));
    out.insert(QStringLiteral("createdAt"), json::dateTimeText(createdAt));
    out.insert(QStringLiteral("lastMessageAt"), json::dateTimeText(lastMessageAt));
    out.insert(QStringLiteral("lastSender"), enumName(lastSender));
    out.insert(QStringLiteral("preview"), preview);
    out.insert(QStringLiteral("messageCount"), messageCount);
    out.insert(QStringLiteral("hasUnreadForUser"), hasUnreadForUser);
    out.insert(QStringLiteral("userId"), json::textValue(userId));
    out.insert(QStringLiteral("userPhone"), json::textValue(userPhone));
    out.insert(QStringLiteral("userReadAt"), json::dateTimeValue(userReadAt));
    out.insert(QStringLiteral("adminReadAt"), json::dateTimeValue(adminReadAt));
    return out;
}

}
