/*
 * Reads a banner record from a backend answer, raising JsonFormatException on a missing or
 * malformed required field. toJson writes the same keys in a fixed order.
 */
#include "api/records/announcement.h"

#include "api/json_readers.h"

namespace velmora {

Announcement Announcement::fromJson(const QJsonObject& json)
{
    Announcement a;
    a.id = json::requiredText(json, QStringLiteral("id"));
    a.title = json::requiredText(json, QStringLiteral("title"));
    a.body = json::requiredText(json, QStringLiteral("body"));
    a.kind = enumFromName(json::requiredText(json, QStringLiteral("kind")), AnnouncementKind::info);
    a.enabled = json::requiredBool(json, QStringLiteral("enabled"));
    // createdAt must be present, while startsAt and endsAt may be null or absent and then stay
    // none; the readers hold each instant in UTC.
    a.createdAt = json::requiredDateTime(json, QStringLiteral("createdAt"));
    a.startsAt = json::optionalDateTime(json, QStringLiteral("startsAt"));
    a.endsAt = json::optionalDateTime(json, QStringLiteral("endsAt"));
    return a;
}

OrderedJson Announcement::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("title"), title);
    out.insert(QStringLiteral("body"), body);
    out.insert(QStringLiteral("kind"), enumName(kind));
    out.insert(QStringLiteral("enabled"), enabled);
    // createdAt is always set, so it is written straight as text, while the optional times go
    // through dateTimeValue.
    out.insert(QStringLiteral("createdAt"), json::dateTimeText(createdAt));
    out.insert(QStringLiteral("startsAt"), json::dateTimeValue(startsAt));
    out.insert(QStringLiteral("endsAt"), json::dateTimeValue(endsAt));
    return out;
}

}
