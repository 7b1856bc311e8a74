import QtQuick
import Velmora

// An error message on a danger-tinted box.
Rectangle {
    id: root
    property string text
    radius: 14
    color: Theme.withAlpha(Theme.danger, 0.08)
    border.width: 1
    border.color: Theme.withAlpha(Theme.danger, 0.25)
    implicitHeight: Math.max(44, message.implicitHeight + 24)
    // An alert: screen readers speak it as it appears.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.text
    Accessible.ignored: !visible || root.text.length === 0
    implicitWidth: 320
    Icon {
        id: icon
        name: "error_outline"
        size: 20
        color: Theme.danger
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        id: message
        text: PersianFormat.text(root.text)
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.danger
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignLeft
    }
}
