#pragma once
#include "api/ordered_json.h"
#include "api/records/support_ticket.h"

#include <QJsonObject>
#include <QList>

namespace velmora {

// The user's support conversations.
struct TicketList
{
    QList<SupportTicket> items;
    int unread = 0; // conversations with something unread

    static TicketList fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const TicketList&) const = default;
};

}
