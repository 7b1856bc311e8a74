/*
 * Reads and writes the social links, turning each missing link into empty text.
 */
#include "api/records/social_links.h"

#include "api/json_readers.h"

namespace velmora {

SocialLinks SocialLinks::fromJson(const QJsonObject& json)
{
    SocialLinks l;
    l.telegram = json::optionalText(json, QStringLiteral("telegram")).value_or(QString());
    l.instagram = json::optionalText(json, QStringLiteral("instagram")).value_or(QString());
    l.website = json::optionalText(json, QStringLiteral("website")).value_or(QString());
    return l;
}

OrderedJson SocialLinks::toJson() const
{
    OrderedJson out = OrderedJson::object();
    // All three keys are always written, so an absent link comes back as "" rather than as a
    // missing key.
    out.insert(QStringLiteral("telegram"), telegram);
    out.insert(QStringLiteral("instagram"), instagram);
    out.insert(QStringLiteral("website"), website);
    return out;
}

// True only when all three links are empty.
bool SocialLinks::isEmpty() const
{
    return telegram.isEmpty() && instagram.isEmpty() && website.isEmpty();
}

}
