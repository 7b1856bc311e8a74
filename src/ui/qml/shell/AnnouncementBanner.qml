import QtQuick
import QtQuick.Controls.Basic
import Velmora

// One announcement: tinted by its kind, with its icon, title, body and a close button.
Rectangle {
    id: banner
    property var announcement: ({})
    signal dismissed(string id)

    readonly property color kindColor: announcement.color || Theme.info
    radius: 16
    color: Theme.withAlpha(kindColor, 0.08)
    border.width: 1
    border.color: Theme.withAlpha(kindColor, 0.22)
    implicitWidth: 360
    implicitHeight: Math.max(56, texts.height + 28)
    // Read as one notice: its title and body; the close button follows it.
    Accessible.role: Accessible.StaticText
    Accessible.name: [banner.announcement.title || "", banner.announcement.body || ""].filter((t) => t.length > 0).join("، ")
    Accessible.ignored: !visible

    Icon {
        id: icon
        name: banner.announcement.icon || ""
        size: 22
        color: banner.kindColor
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.top: parent.top
        anchors.topMargin: 15
    }
    Column {
        id: texts
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: close.left
        anchors.rightMargin: 6
        anchors.top: parent.top
        anchors.topMargin: 14
        spacing: 2
        Text {
            width: parent.width
            text: PersianFormat.text(banner.announcement.title || "")
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            width: parent.width
            text: PersianFormat.text(banner.announcement.body || "")
            visible: text.length > 0
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 13
            lineHeight: 1.4
            color: Theme.textSecondary
        }
    }
    Item {
        id: close
        width: 32; height: 32
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.ignored: !visible
        Accessible.name: (banner.announcement.closeText || "بستن") + "، " + (banner.announcement.title || "")
        Accessible.onPressAction: banner.dismissed(banner.announcement.id)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                banner.dismissed(banner.announcement.id)
            }
        }
        FocusRing { targetRadius: 10 }
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.top: parent.top
        anchors.topMargin: 10
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.06)
            opacity: closeMouse.containsMouse ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
        Icon {
            anchors.centerIn: parent
            name: "close"
            size: 18
            color: closeMouse.containsMouse ? Theme.text : Theme.textSecondary
        }
        MouseArea {
            id: closeMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: banner.dismissed(banner.announcement.id)
        }
        ToolTip.visible: closeMouse.containsMouse
        ToolTip.text: banner.announcement.closeText || ""
    }
}
