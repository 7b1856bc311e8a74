import QtQuick
import Velmora

// The keyboard focus mark around a control: a mint outline while `shown`.
Rectangle {
    property bool shown: false
    anchors.fill: parent
    anchors.margins: -3
    radius: 12
    color: "transparent"
    border.width: 2
    border.color: Theme.withAlpha(Theme.accent, 0.7)
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 120 } }
}
