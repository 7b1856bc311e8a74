import QtQuick
import Velmora

// A labelled switch row; the switch carries the row's identity key.
Item {
    id: row
    property string label
    property bool checked: false
    property string key
    signal toggled()

    implicitHeight: 52
    Text {
        anchors.left: parent.left
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: row.enabled ? Theme.text : Theme.textSecondary
    }
    ToggleSwitch {
        id: toggle
        objectName: row.key
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        label: row.label
        checked: row.checked
        enabled: row.enabled
        onToggled: row.toggled()
    }
    MouseArea {
        anchors.left: parent.left
        anchors.right: toggle.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        cursorShape: row.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: toggle.activate()
    }
}
