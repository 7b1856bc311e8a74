/*
 * Reads and writes the ticket list: the tickets under "items", each parsed as a SupportTicket, and
 * the required unread count.
 */
#include "api/records/ticket_list.h"

#include "api/json_readers.h"

namespace velmora {

TicketList TicketList::fromJson(const QJsonObject& json)
{
    TicketList l;
    l.items = json::recordList<SupportTicket>(json, QStringLiteral("items"));
    l.unread = json::requiredInt(json, QStringLiteral("unread"));
    return l;
}

OrderedJson TicketList::toJson() const
{
    OrderedJson out = OrderedJson::object();
    // recordListValue writes the items back as a single list under the same key.
    out.insert(QStringLiteral("items"), json::recordListValue(items));
    out.insert(QStringLiteral("unread"), unread);
    return out;
}

}
