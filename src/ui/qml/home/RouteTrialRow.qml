import QtQuick
import QtQuick.Controls.Basic
import Velmora

// One route of the route test: radio mark, server, best mark, how it is reached with the
// exit's load, and its result (a spinner while it is being tried). Tapping selects it.
Item {
    id: row
    required property string key
    required property string title
    required property string subtitle
    required property string routeState
    required property string resultText
    required property color resultColor
    required property bool best
    required property bool selected
    required property bool blocked
    property string bestText
    signal tapped(string key)
    // Up or Down asks the list for the row above or below.
    signal arrowPressed(int dy)

    implicitHeight: 62
    opacity: blocked ? 0.5 : 1
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: [row.title, row.best ? row.bestText : "", row.subtitle, row.resultText]
                     .filter((t) => t.length > 0).join("، ")
    Accessible.checkable: true
    Accessible.checked: row.selected
    Accessible.ignored: !visible
    Accessible.onPressAction: row.tapped(row.key)
    Accessible.onToggleAction: row.tapped(row.key)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            row.tapped(row.key)
        } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = true
            row.arrowPressed(event.key === Qt.Key_Up ? -1 : 1)
        }
    }
    FocusRing { targetRadius: 14 }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: row.selected ? Theme.withAlpha(Theme.accent, 0.09)
                            : (mouse.containsMouse ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(1, 1, 1, 0.025))
        border.width: 1
        border.color: row.selected ? Theme.withAlpha(Theme.accent, 0.35) : Theme.hairline
        Behavior on color { ColorAnimation { duration: 140 } }
    }

    Icon {
        id: radio
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: row.selected ? "radio_button_checked" : "radio_button_unchecked"
        size: 20
        color: row.selected ? Theme.accent : Theme.textSecondary
    }

    Column {
        anchors.left: radio.right
        anchors.leftMargin: 12
        anchors.right: result.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Row {
            anchors.left: parent.left
            width: parent.width
            spacing: 8
            Text {
                width: Math.min(implicitWidth, parent.width - (badge.visible ? badge.width + parent.spacing : 0))
                anchors.verticalCenter: parent.verticalCenter
                text: PersianFormat.text(row.title)
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Rectangle {
                id: badge
                visible: row.best
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 14
                height: 20
                radius: 10
                color: Theme.accent
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: PersianFormat.text(row.bestText)
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    color: Theme.textOnAccent
                }
            }
        }
        Text {
            width: parent.width
            text: PersianFormat.text(row.subtitle)
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
        }
    }

    Item {
        id: result
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: row.routeState === "testing" ? spinner.width
             : row.routeState === "untested" ? plain.implicitWidth : chip.width
        height: 26

        BusyIndicator {

            Accessible.ignored: !visible
            id: spinner
            visible: row.routeState === "testing"
            running: visible && WindowActivity.active
            anchors.centerIn: parent
            width: 20
            height: 20
            padding: 0
            palette.dark: Theme.accent
        }
        Text {
            id: plain
            visible: row.routeState === "untested"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            text: PersianFormat.text(row.resultText)
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: row.resultColor
        }
        Rectangle {
            id: chip
            visible: row.routeState === "open" || row.routeState === "blocked"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            width: chipText.implicitWidth + 18
            height: 26
            radius: 13
            color: Theme.withAlpha(row.resultColor, 0.14)
            border.width: 1
            border.color: Theme.withAlpha(row.resultColor, 0.30)
            Text {
                id: chipText
                anchors.centerIn: parent
                text: PersianFormat.text(row.resultText)
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: row.resultColor
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped(row.key)
    }
}
