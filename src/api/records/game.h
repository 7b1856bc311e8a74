#pragma once
#include "api/ordered_json.h"
#include "api/records/game_capture.h"
#include "api/records/game_quality.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// A game of the catalogue; also the element of the games cache.
struct Game
{
    QString id;
    QString name;     // in English
    QString initial;  // drawn when there is no cover
    QString colorHex;
    bool popular = false;
    bool enabled = false;
    int sortOrder = 0;
    GameCapture capture = GameCapture::off;
    std::optional<GameQuality> quality; // none also for an unknown name
    std::optional<QString> coverPath;   // under the backend's /media/

    static Game fromJson(const QJsonObject& json);
    // The cache's key order: id, name, initial, colorHex, quality, popular, enabled,
    // sortOrder, capture, coverPath.
    OrderedJson toJson() const;

    bool operator==(const Game&) const = default;
};

}
