import QtQuick
import Velmora

// Rounded card with the card fill and a hairline border; `tint` colours it by a state.
Rectangle {
    id: card
    property color tint: "transparent"
    readonly property bool tinted: tint.a > 0
    property bool hovered: false
    radius: 20
    border.width: 1
    border.color: tinted ? Theme.withAlpha(tint, 0.30) : (hovered ? Theme.hairlineHover : Theme.hairline)
    gradient: Gradient {
        GradientStop { position: 0.0; color: card.tinted ? Theme.withAlpha(card.tint, 0.09) : Theme.cardTop }
        GradientStop { position: 1.0; color: card.tinted ? Theme.withAlpha(card.tint, 0.015) : Theme.cardBottom }
    }
}
