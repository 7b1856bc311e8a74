import QtQuick
import Velmora

// One row of the settings list: an icon tile, a title with an optional grey line under
// it, and a chevron when the row opens a page.
Item {
    id: row
    property string iconName
    property string title
    property string subtitle
    property bool selected: false
    property bool danger: false
    property bool chevron: false
    property bool largeTile: false
    // A switch at the end of the row, shown when `switchShown`; a click on the row flips it.
    property bool switchShown: false
    property bool switchOn: false
    signal clicked()

    readonly property color textColor: danger ? Theme.danger : (selected ? Theme.accent : Theme.textEmphasis)
    implicitHeight: Math.max(largeTile ? 56 : 48, texts.implicitHeight + 16)

    activeFocusOnTab: true
    // A row with a switch is one check box; every other row is one button. The switch
    // inside is drawn only: the row carries its name, state and action.
    Accessible.role: row.switchShown ? Accessible.CheckBox : Accessible.Button
    Accessible.name: row.title
    Accessible.description: row.subtitle
    Accessible.checkable: row.switchShown
    Accessible.checked: row.switchShown && row.switchOn
    Accessible.selectable: row.selected
    Accessible.selected: row.selected
    Accessible.ignored: !visible
    Accessible.onPressAction: row.clicked()
    Accessible.onToggleAction: if (row.switchShown) row.clicked()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            row.clicked()
        }
    }
    FocusRing { targetRadius: 14 }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: row.selected ? Theme.withAlpha(Theme.accent, 0.08)
                            : (mouse.containsMouse ? Theme.withAlpha("#FFFFFF", 0.04) : "transparent")
        border.width: row.selected ? 1 : 0
        border.color: Theme.withAlpha(Theme.accent, 0.25)
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    Rectangle {
        id: tile
        width: 36; height: 36; radius: 11
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        color: row.largeTile ? Theme.withAlpha(Theme.accent, 0.10) : "transparent"
        Icon {
            anchors.centerIn: parent
            name: row.iconName
            size: 21
            color: row.danger ? Theme.danger : (row.largeTile || row.selected ? Theme.accent : Theme.textEmphasis)
        }
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 10
        anchors.right: row.switchShown ? rowSwitch.left : chevronIcon.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            width: parent.width
            text: PersianFormat.text(row.title)
            // A long title beside a switch takes a second line instead of losing its end.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            color: row.textColor
        }
        Text {
            width: parent.width
            visible: row.subtitle.length > 0
            text: PersianFormat.text(row.subtitle)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
        }
    }
    Icon {
        id: chevronIcon
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: row.chevron ? 20 : 0
        visible: row.chevron
        name: "chevron_left"
        size: 20
        color: Theme.textSecondary
    }
    ToggleSwitch {
        id: rowSwitch
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: row.switchShown
        activeFocusOnTab: false // the row itself takes the focus and the key
        Accessible.ignored: true
        checked: row.switchOn
        label: row.title
        onToggled: row.clicked()
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }
}
