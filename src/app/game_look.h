#pragma once
#include "api/records/game.h"

#include <QColor>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace velmora {

// How a game is drawn wherever it appears: its colour, the placeholder's initial, the
// quality mark and the cover's address.
namespace game_look {

// "colorHex" read as a hexadecimal number; its low 24 bits give red, green and blue, fully
// opaque. Text that does not parse (a leading "#", for one) gives the neutral grey-blue.
QColor gameColor(const QString& colorHex);

// The placeholder's initial: the game colour mixed 45% toward white.
QColor initialColor(const QColor& gameColor);

// The initial's size as a share of the square's side.
qreal initialScale(const QString& initial);

struct QualityMark
{
    QString label;
    QColor color;
};
std::optional<QualityMark> qualityMark(std::optional<GameQuality> quality);

// base URL + "/media/" + coverPath; empty text when the game has no cover.
QString coverUrl(const QString& baseUrl, const std::optional<QString>& coverPath);

// Everything a tile, a cover or the selected-game card draws, keyed for QML:
// id, name, initial, color, initialColor, initialScale, coverUrl, hasQuality,
// qualityLabel, qualityColor.
QVariantMap viewOf(const Game& game, const QString& baseUrl);

}
}
