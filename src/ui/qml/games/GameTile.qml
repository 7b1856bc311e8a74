import QtQuick
import Velmora

// One game of the grid: cover, name and quality; mint with a check mark when selected.
Item {
    id: tile
    property var game: ({})
    property bool selected: false
    signal clicked()
    // An arrow key asks the screen for the tile next to this one in that direction.
    signal arrowPressed(int dx, int dy)

    readonly property bool hovered: mouse.containsMouse

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: [tile.game.name || "", tile.game.hasQuality === true ? (tile.game.qualityLabel || "") : ""]
                     .filter((t) => t.length > 0).join("، ")
    Accessible.selectable: true
    Accessible.selected: tile.selected
    Accessible.ignored: !visible
    Accessible.onPressAction: tile.clicked()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            tile.clicked()
        } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
            event.accepted = true
            tile.arrowPressed(event.key === Qt.Key_Left ? -1 : 1, 0)
        } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = true
            tile.arrowPressed(0, event.key === Qt.Key_Up ? -1 : 1)
        }
    }
    FocusRing { targetRadius: 20 }
    Rectangle {
        anchors.fill: parent
        radius: 20
        border.width: 1
        border.color: tile.hovered ? Theme.hairlineHover : Theme.hairline
        Behavior on border.color { ColorAnimation { duration: 160 } }
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.cardTop }
            GradientStop { position: 1.0; color: Theme.cardBottom }
        }
    }
    // The selected look fades over the plain one.
    Rectangle {
        anchors.fill: parent
        radius: 20
        opacity: tile.selected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
        border.width: 1
        border.color: Theme.withAlpha(Theme.accent, 0.45)
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.withAlpha(Theme.accent, 0.10) }
            GradientStop { position: 1.0; color: Theme.withAlpha(Theme.accent, 0.02) }
        }
    }

    GameCover {
        id: cover
        game: tile.game
        size: 48
        radius: 16
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 16
    }

    Rectangle {
        id: check
        width: 22; height: 22; radius: 11
        color: Theme.accent
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        opacity: tile.selected ? 1 : 0
        scale: tile.selected ? 1 : 0.6
        Behavior on opacity { NumberAnimation { duration: 160 } }
        Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutBack } }
        Icon {
            anchors.centerIn: parent
            name: "check"
            filled: true
            size: 16
            color: Theme.textOnAccent
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 6
        Text {
            width: parent.width
            text: PersianFormat.text(tile.game.name || "")
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.text
        }
        QualityMark {
            // A positioner leaves narrow children at x 0; the anchor follows the mirroring.
            anchors.left: parent.left
            visible: tile.game.hasQuality === true
            dotColor: tile.game.qualityColor || "transparent"
            label: tile.game.qualityLabel || ""
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.clicked()
    }
}
