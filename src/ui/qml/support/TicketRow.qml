import QtQuick
import Velmora

// One conversation: unread dot, subject with its time, the preview, the status and a chevron.
Item {
    id: item
    property var row: ({})
    signal clicked()

    implicitHeight: texts.implicitHeight + 28

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: [item.row.subject || "", item.row.time || "", item.row.preview || "",
                      (item.row.status || {}).text || ""].filter((t) => t.length > 0).join("، ")
    Accessible.ignored: !visible
    Accessible.onPressAction: item.clicked()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            item.clicked()
        }
    }
    FocusRing { targetRadius: 18 }
    Card {
        anchors.fill: parent
        radius: 18
        hovered: mouse.containsMouse
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Qt.rgba(1, 1, 1, 0.03)
            opacity: mouse.containsMouse ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 140 } }
        }
    }
    Rectangle {
        id: dot
        width: 8; height: 8; radius: 4
        anchors.left: parent.left
        anchors.leftMargin: 14
        y: 22
        color: Theme.accent
        visible: item.row.unread === true
    }
    Column {
        id: texts
        anchors.left: dot.right
        anchors.leftMargin: 10
        anchors.right: chip.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Item {
            width: parent.width
            height: subject.implicitHeight
            Text {
                id: subject
                anchors.left: parent.left
                anchors.right: time.left
                anchors.rightMargin: 10
                text: PersianFormat.text(item.row.subject || "")
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Bold
                color: Theme.text
            }
            Text {
                id: time
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 2
                text: PersianFormat.text(item.row.time || "")
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.textSecondary
            }
        }
        Text {
            width: parent.width
            text: PersianFormat.text(item.row.preview || "")
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13
            lineHeight: 1.5
            color: Theme.textSecondary
        }
    }
    StatusChip {
        id: chip
        Accessible.ignored: true
        anchors.right: chevron.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        status: item.row.status || ({})
    }
    Icon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron_left"
        size: 20
        color: Theme.textSecondary
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: item.clicked()
    }
}
