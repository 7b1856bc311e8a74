import QtQuick
import Velmora

// The console-sharing row: a TV icon, title and state; opens the console tab.
Card {
    id: chip
    property var sharing: ({})
    signal openRequested()

    radius: 16
    implicitHeight: Math.max(64, texts.implicitHeight + 22)
    hovered: mouse.containsMouse || chip.activeFocus
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: chip.sharing.label || ""
    Accessible.onPressAction: chip.openRequested()
    Accessible.ignored: !visible
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            chip.openRequested()
        }
    }
    FocusRing { targetRadius: 16 }

    Rectangle {
        id: iconBox
        width: 36
        height: 36
        radius: 11
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.withAlpha(chip.sharing.active ? Theme.accent : Theme.neutral, 0.14)
        Icon {
            anchors.centerIn: parent
            name: "tv"
            size: 20
            color: chip.sharing.active ? Theme.accent : Theme.textEmphasis
        }
    }
    Column {
        id: texts
        anchors.left: iconBox.right
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: PersianFormat.text(chip.sharing.title || "")
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            width: parent.width
            text: PersianFormat.text(chip.sharing.subtitle || "")
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
        }
    }
    Item {
        id: trailing
        width: 48
        height: 26
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        // Active: a "روشن" pill; otherwise a switch drawn off (it is not operable here).
        Rectangle {
            visible: !!chip.sharing.active
            anchors.fill: parent
            radius: height / 2
            color: Theme.withAlpha(Theme.accent, 0.16)
            Text {
                anchors.centerIn: parent
                text: PersianFormat.text(chip.sharing.pill || "")
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.accent
            }
        }
        Rectangle {
            visible: !chip.sharing.active
            width: 40
            height: 22
            anchors.centerIn: parent
            radius: 11
            color: Qt.rgba(1, 1, 1, 0.10)
            border.color: Theme.hairline
            Rectangle {
                width: 16
                height: 16
                radius: 8
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 3
                color: Theme.textSecondary
            }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.openRequested()
    }
}
