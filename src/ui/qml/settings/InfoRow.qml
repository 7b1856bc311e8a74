import QtQuick
import Velmora

// A row of the about page: a label and its value; as an action it shows an icon and a
// chevron and can be pressed.
Item {
    id: row
    property string label
    property string value
    property string iconName
    property bool action: false
    property bool busy: false
    signal clicked()

    implicitHeight: 52

    activeFocusOnTab: row.action
    // An action row is a button; a plain row reads as its label and value.
    Accessible.role: row.action ? Accessible.Button : Accessible.StaticText
    Accessible.name: row.label + "، " + row.value
    Accessible.description: row.busy ? "در حال انجام" : ""
    Accessible.ignored: !visible
    Accessible.onPressAction: if (row.action && !row.busy) row.clicked()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            if (!row.busy) row.clicked()
        }
    }
    FocusRing { targetRadius: 12 }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: row.action && !row.busy && mouse.containsMouse ? Theme.withAlpha("#FFFFFF", 0.04) : "transparent"
    }
    Icon {
        id: icon
        visible: row.iconName.length > 0
        width: visible ? 22 : 0
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: row.iconName
        size: 20
        color: Theme.accent
    }
    Text {
        anchors.left: icon.right
        anchors.leftMargin: icon.visible ? 10 : 0
        anchors.verticalCenter: parent.verticalCenter
        text: PersianFormat.text(row.label)
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.text
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: PersianFormat.text(row.value)
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.textSecondary
        }
        Icon {
            visible: row.action
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_left"
            size: 18
            color: Theme.textSecondary
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: row.action
        hoverEnabled: true
        cursorShape: row.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: if (!row.busy) row.clicked()
    }
}
