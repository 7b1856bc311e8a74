import QtQuick
import Velmora

// A game's cover at a given size and corner radius (the picture, or the coloured
// placeholder with the initial while it loads, when it fails or when there is none).
GameCoverPainter {
    id: cover
    property var game: ({})
    property real size: 48
    width: size
    height: size
    radius: 16
    coverUrl: game.coverUrl || ""
    color: game.color || Theme.neutral
    initial: game.initial || ""
    initialColor: game.initialColor || Theme.text
    initialScale: game.initialScale || 0.4
}
