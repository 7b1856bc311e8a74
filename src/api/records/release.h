#pragma once
#include "api/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace velmora {

// The latest published release of the program.
struct Release
{
    QString id;
    QString version;  // compared by the update check
    int buildNumber = 0;
    QString notes;
    QString downloadUrl;
    bool mandatory = false;
    bool published = false;
    QDateTime createdAt;

    static Release fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const Release&) const = default;
};

}
