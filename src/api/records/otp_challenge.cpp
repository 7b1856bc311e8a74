/*
 * Reads and writes the answer to a code request: two required second counts and an optional
 * development code.
 */
#include "api/records/otp_challenge.h"

#include "api/json_readers.h"

namespace velmora {

OtpChallenge OtpChallenge::fromJson(const QJsonObject& json)
{
    OtpChallenge c;
    c.expiresInSeconds = json::requiredInt(json, QStringLiteral("expiresInSeconds"));
    c.resendAfterSeconds = json::requiredInt(json, QStringLiteral("resendAfterSeconds"));
    // An absent devCode stays none, so toJson leaves the key out and a round trip keeps it absent.
    c.devCode = json::optionalText(json, QStringLiteral("devCode"));
    return c;
}

OrderedJson OtpChallenge::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("expiresInSeconds"), expiresInSeconds);
    out.insert(QStringLiteral("resendAfterSeconds"), resendAfterSeconds);
    if (devCode)
        out.insert(QStringLiteral("devCode"), *devCode);
    return out;
}

}
