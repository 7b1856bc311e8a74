/*
 * Reads and writes a full conversation: the ticket summary, its messages and a version text.
 */
#include "api/records/ticket_thread.h"

#include "api/json_readers.h"

namespace velmora {

TicketThread TicketThread::fromJson(const QJsonObject& json)
{
    TicketThread t;
    t.ticket = SupportTicket::fromJson(json::requiredObject(json, QStringLiteral("ticket")));
    t.messages = json::recordList<SupportMessage>(json, QStringLiteral("messages"));
    // An absent version reads as empty text and is then always written, so a round trip turns a
    // missing key into "".
    t.version = json::optionalText(json, QStringLiteral("version")).value_or(QString());
    return t;
}

OrderedJson TicketThread::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("ticket"), ticket.toJson());
    out.insert(QStringLiteral("messages"), json::recordListValue(messages));
    out.insert(QStringLiteral("version"), version);
    return out;
}

}
