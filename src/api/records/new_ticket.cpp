/*
 * Converts a new support conversation to and from JSON; only the writing side trims.
 */
#include "api/records/new_ticket.h"

#include "api/json_readers.h"

namespace velmora {

NewTicket NewTicket::fromJson(const QJsonObject& json)
{
    return {json::requiredText(json, QStringLiteral("subject")), json::requiredText(json, QStringLiteral("body"))};
}

OrderedJson NewTicket::toJson() const
{
    OrderedJson out = OrderedJson::object();
    // Because of the trimming, "  Hi " is sent as "Hi", while fromJson keeps the text exactly as
    // it was read.
    out.insert(QStringLiteral("subject"), subject.trimmed());
    out.insert(QStringLiteral("body"), body.trimmed());
    return out;
}

}
