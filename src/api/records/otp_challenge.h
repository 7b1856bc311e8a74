#pragma once
#include "api/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// Answer to a code request.
struct OtpChallenge
{
    int expiresInSeconds = 0;
    int resendAfterSeconds = 0;
    std::optional<QString> devCode; // only from a backend in development mode

    static OtpChallenge fromJson(const QJsonObject& json);
    OrderedJson toJson() const; // "devCode" left out when none

    bool operator==(const OtpChallenge&) const = default;
};

}
