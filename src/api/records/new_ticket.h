#pragma once
#include "api/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace velmora {

// A support conversation as the user typed it.
struct NewTicket
{
    QString subject;
    QString body;

    static NewTicket fromJson(const QJsonObject& json);
    // Both texts trimmed.
    OrderedJson toJson() const;

    bool operator==(const NewTicket&) const = default;
};

}
