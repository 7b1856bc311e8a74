import QtQuick
import Velmora

// Small mint text without a frame.
Text {
    id: root
    signal clicked()
    font.family: Theme.fontFamily
    font.pixelSize: 13
    color: enabled ? (mouse.containsMouse ? Theme.accentLight : Theme.accent) : Theme.textSecondary
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: root.text
    Accessible.description: root.enabled ? "" : "غیرفعال"
    Accessible.ignored: !visible
    Accessible.onPressAction: if (root.enabled) root.clicked()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            if (root.enabled) root.clicked()
        }
    }
    FocusRing { targetRadius: 6; gap: 4 }
    MouseArea {
        id: mouse
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.enabled) root.clicked()
    }
}
