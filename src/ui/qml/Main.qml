import QtQuick
import QtQuick.Window
import Velmora

Window {
    id: window
    visible: false
    width: 1180
    height: 740
    title: "Velmora"
    color: "transparent"

    Rectangle { anchors.fill: parent; color: Theme.background }
}
