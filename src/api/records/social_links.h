#pragma once
#include "api/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace velmora {

// The program's social links; empty text for none.
struct SocialLinks
{
    QString telegram;
    QString instagram;
    QString website;

    static SocialLinks fromJson(const QJsonObject& json);
    OrderedJson toJson() const;
    bool isEmpty() const;

    bool operator==(const SocialLinks&) const = default;
};

}
