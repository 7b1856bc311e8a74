/*
 * Declares a plain question-and-answer record with JSON conversion and member-wise equality.
 */
#pragma once
#include "api/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace velmora {

// One question of the help content.
struct FaqItem
{
    QString question;
    QString answer;

    static FaqItem fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const FaqItem&) const = default;
};

}
