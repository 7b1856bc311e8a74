#pragma once
#include "api/ordered_json.h"
#include "api/records/support_message.h"
#include "api/records/support_ticket.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace velmora {

// A whole support conversation with its version for the long poll.
struct TicketThread
{
    SupportTicket ticket;
    QList<SupportMessage> messages; // oldest first, as sent
    QString version;                // empty when the answer has none

    static TicketThread fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const TicketThread&) const = default;
};

}
