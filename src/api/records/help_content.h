#pragma once
#include "api/ordered_json.h"
#include "api/records/faq_item.h"
#include "api/records/social_links.h"

#include <QJsonObject>
#include <QList>

namespace velmora {

// The help texts: questions and answers, and the social links.
struct HelpContent
{
    QList<FaqItem> faq;
    SocialLinks links;

    static HelpContent fromJson(const QJsonObject& json);
    OrderedJson toJson() const;
    // No questions and no links.
    bool isEmpty() const;
    // Shown when neither the backend nor the cache has anything.
    static HelpContent builtIn();

    bool operator==(const HelpContent&) const = default;
};

}
