/*
 * Reads and writes the help texts: faq is a required array of question objects, and links is an
 * optional object.
 */
#include "api/records/help_content.h"

#include "api/json_readers.h"

namespace velmora {

HelpContent HelpContent::fromJson(const QJsonObject& json)
{
    HelpContent c;
    c.faq = json::recordList<FaqItem>(json, QStringLiteral("faq"));
    // A missing, null or non-object links value leaves links at its default instead of failing,
    // while a missing faq array throws.
    const QJsonValue links = json.value(QStringLiteral("links"));
    if (links.isObject())
        c.links = SocialLinks::fromJson(links.toObject());
    return c;
}

OrderedJson HelpContent::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("faq"), json::recordListValue(faq));
    out.insert(QStringLiteral("links"), links.toJson());
    return out;
}

bool HelpContent::isEmpty() const
{
    return faq.isEmpty() && links.isEmpty();
}

}
