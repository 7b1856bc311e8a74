import QtQuick
import QtQuick.Controls.Basic
import Velmora

// Shown while the servers cannot be reached: the message and a retry button that shows a
// ring and cannot be pressed while the retry runs.
Rectangle {
    id: banner
    property string text
    property string retryText
    property bool retrying: false
    signal retryRequested()

    implicitHeight: 48
    // An alert: screen readers speak it as it appears.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: banner.text
    Accessible.ignored: !visible
    color: Theme.withAlpha(Theme.warning, 0.10)
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.withAlpha(Theme.warning, 0.25)
    }

    Icon {
        id: icon
        name: "wifi_off"
        size: 20
        color: Theme.warning
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: button.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: PersianFormat.text(banner.text)
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.text
    }
    Item {
        id: button
        anchors.right: parent.right
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.ignored: !visible
        Accessible.name: banner.retryText
        Accessible.description: banner.retrying ? "در حال انجام" : ""
        Accessible.onPressAction: if (!banner.retrying) banner.retryRequested()
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                if (!banner.retrying) banner.retryRequested()
            }
        }
        FocusRing { targetRadius: 10 }
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: row.implicitWidth + 24
        height: 34
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Theme.withAlpha(Theme.warning, 0.14)
            opacity: !banner.retrying && mouse.containsMouse ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            BusyIndicator {
                Accessible.ignored: !visible
                visible: banner.retrying
                running: visible && banner.retrying && WindowActivity.active
                width: 16; height: 16
                padding: 0 // the style's padding leaves nothing to draw at this size
                palette.dark: Theme.warning
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                visible: !banner.retrying
                name: "refresh"
                size: 18
                color: Theme.warning
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: PersianFormat.text(banner.retryText)
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
                color: banner.retrying ? Theme.withAlpha(Theme.warning, 0.6) : Theme.warning
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            enabled: !banner.retrying
            cursorShape: Qt.PointingHandCursor
            onClicked: banner.retryRequested()
        }
    }
}
