#pragma once
#include <QByteArray>
#include <QColor>
#include <QString>

namespace velmora::devserver {

// Draws a game's cover picture: an abstract square in the game's colour, in one of a few
// styles ("rings", "waves", "peaks", "grid", "orbit"), varied by the game id. Made when the
// server starts, so no picture file is shipped.
class CoverArt {
public:
    static QByteArray renderPng(const QString& gameId, const QColor& color, const QString& style, int size = 384);
    static bool isKnownStyle(const QString& style);
};

}
