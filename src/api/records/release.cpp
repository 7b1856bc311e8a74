/*
 * Reads and writes a release record. Every key is required on reading, and toJson writes the same
 * eight keys in the same order.
 */
#include "api/records/release.h"

#include "api/json_readers.h"

namespace velmora {

Release Release::fromJson(const QJsonObject& json)
{
    Release r;
    r.id = json::requiredText(json, QStringLiteral("id"));
    r.version = json::requiredText(json, QStringLiteral("version"));
    r.buildNumber = json::requiredInt(json, QStringLiteral("buildNumber"));
    r.notes = json::requiredText(json, QStringLiteral("notes"));
    r.downloadUrl = json::requiredText(json, QStringLiteral("downloadUrl"));
    // Both flags are read with requiredBool, not with an optional reader that has a fallback.
    r.mandatory = json::requiredBool(json, QStringLiteral("mandatory"));
    r.published = json::requiredBool(json, QStringLiteral("published"));
    // createdAt is read with requiredDateTime and written back with dateTimeText, the same pairing
    // the other records use for required times.
    r.createdAt = json::requiredDateTime(json, QStringLiteral("createdAt"));
    return r;
}

OrderedJson Release::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("version"), version);
    out.insert(QStringLiteral("buildNumber"), buildNumber);
    out.insert(QStringLiteral("notes"), notes);
    out.insert(QStringLiteral("downloadUrl"), downloadUrl);
    out.insert(QStringLiteral("mandatory"), mandatory);
    out.insert(QStringLiteral("published"), published);
    out.insert(QStringLiteral("createdAt"), json::dateTimeText(createdAt));
    return out;
}

}
