import QtQuick
import Velmora

// Small mint text without a frame.
Text {
    id: root
    signal clicked()
    font.family: Theme.fontFamily
    font.pixelSize: 13
    color: enabled ? (mouse.containsMouse ? Theme.accentLight : Theme.accent) : Theme.textSecondary
    MouseArea {
        id: mouse
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.enabled) root.clicked()
    }
}
