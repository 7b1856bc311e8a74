#pragma once
#include "api/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// A reported play session: the answer of its start and of its end.
struct PlaySession
{
    QString id;
    QString gameId;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt; // set in the end answer
    std::optional<int> pingBefore;
    std::optional<int> pingAfter;

    static PlaySession fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const PlaySession&) const = default;
};

}
