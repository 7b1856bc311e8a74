import QtQuick
import Velmora

// One question; a click anywhere opens or closes its answer. The height and the arrow
// animate over 220 ms with an ease-out curve.
Item {
    id: tile
    property string questionText
    property string answerText
    property bool open: false

    readonly property var easeOut: [0.215, 0.61, 0.355, 1.0, 1, 1]
    height: header.height + (open ? answerLabel.implicitHeight + 10 : 0) + 28
    clip: true
    Behavior on height { NumberAnimation { duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: tile.easeOut } }
    activeFocusOnTab: true
    // A button that opens and closes its answer; the answer is read on its own once open.
    Accessible.role: Accessible.Button
    Accessible.name: tile.questionText
    Accessible.description: tile.open ? "باز" : "بسته"
    Accessible.ignored: !visible
    Accessible.onPressAction: tile.open = !tile.open
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            tile.open = !tile.open
        }
    }
    FocusRing { targetRadius: 16; gap: -1 }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: tile.open ? Qt.rgba(1, 1, 1, 0.02) : "transparent"
        border.width: 1
        border.color: mouse.containsMouse ? Theme.hairlineHover : Theme.hairline
        Behavior on color { ColorAnimation { duration: 220 } }
    }

    Item {
        id: header
        x: 18
        y: 14
        width: parent.width - 36
        height: Math.max(question.implicitHeight, 24)
        Text {
            id: question
            anchors.left: parent.left
            anchors.right: arrow.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: PersianFormat.text(tile.questionText)
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Icon {
            id: arrow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "expand_more"
            size: 22
            color: Theme.textSecondary
            rotation: tile.open ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: tile.easeOut } }
        }
    }
    InfoText {
        id: answerLabel
        visible: opacity > 0
        x: 18
        anchors.top: header.bottom
        anchors.topMargin: 10
        width: parent.width - 36
        text: PersianFormat.text(tile.answerText)
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
        opacity: tile.open ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 220 } }
        font.family: Theme.fontFamily
        font.pixelSize: 13
        lineHeight: 1.8
        color: Theme.textSecondary
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.open = !tile.open
    }
}
