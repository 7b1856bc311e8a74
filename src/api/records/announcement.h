#pragma once
#include "api/ordered_json.h"
#include "api/records/announcement_kind.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// A banner message from the backend.
struct Announcement
{
    QString id; // dismissed ids are kept in the store
    QString title;
    QString body;
    AnnouncementKind kind = AnnouncementKind::info;
    bool enabled = false;
    QDateTime createdAt;
    std::optional<QDateTime> startsAt;
    std::optional<QDateTime> endsAt;

    static Announcement fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const Announcement&) const = default;
};

}
