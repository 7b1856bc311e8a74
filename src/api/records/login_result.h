#pragma once
#include "api/ordered_json.h"
#include "api/records/profile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace velmora {

// Answer to the code verification.
struct LoginResult
{
    QString token;       // for the "authorization" header; never logged
    QDateTime expiresAt; // kept, not acted on
    Profile profile;
    bool isNewUser = false;

    static LoginResult fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const LoginResult&) const = default;
};

}
