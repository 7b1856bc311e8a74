/*
 * Reads and writes the login answer: token, expiry, the signed-in Profile and the new-user flag,
 * each read with a required reader. The nested profile goes through Profile::fromJson and
 * Profile::toJson, and toJson writes the same four keys that fromJson reads.
 */
#include "api/records/login_result.h"

#include "api/json_readers.h"

namespace velmora {

LoginResult LoginResult::fromJson(const QJsonObject& json)
{
    LoginResult r;
    r.token = json::requiredText(json, QStringLiteral("token"));
    r.expiresAt = json::requiredDateTime(json, QStringLiteral("expiresAt"));
    r.profile = Profile::fromJson(json::requiredObject(json, QStringLiteral("profile")));
    r.isNewUser = json::requiredBool(json, QStringLiteral("isNewUser"));
    return r;
}

OrderedJson LoginResult::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("token"), token);
    out.insert(QStringLiteral("expiresAt"), json::dateTimeText(expiresAt));
    out.insert(QStringLiteral("profile"), profile.toJson());
    out.insert(QStringLiteral("isNewUser"), isNewUser);
    return out;
}

}
