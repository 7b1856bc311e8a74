import QtQuick
import Velmora

// The chosen exit server and how it is reached, its load, and the way to the route test.
// Sits in the selected-game card's picker slot; takes no space without an exit server.
Item {
    id: card
    property var servers: []
    property string exitId
    property string viaId
    property bool connectionOff: true
    signal openRequested()

    ServerCardModel {
        id: rules
        servers: card.servers
        exitId: card.exitId
        viaId: card.viaId
        connectionOff: card.connectionOff
    }

    visible: rules.shown
    implicitWidth: 320
    implicitHeight: rules.shown ? Math.max(tile.height, texts.implicitHeight, button.implicitHeight) : 0

    Rectangle {
        id: tile
        width: 40
        height: 40
        radius: 12
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.withAlpha(Theme.accent, 0.10)
        border.width: 1
        border.color: Theme.withAlpha(Theme.accent, 0.22)
        Icon {
            anchors.centerIn: parent
            name: "dns"
            size: 20
            color: Theme.accent
        }
    }

    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: button.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Row {
            anchors.left: parent.left
            width: parent.width
            spacing: 8
            InfoText {
                id: title
                width: Math.min(implicitWidth, parent.width - (chip.visible ? chip.width + parent.spacing : 0))
                anchors.verticalCenter: parent.verticalCenter
                text: PersianFormat.text(rules.title)
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Rectangle {
                id: chip
                visible: rules.loadShown
                anchors.verticalCenter: parent.verticalCenter
                width: chipText.implicitWidth + 16
                height: 22
                radius: 11
                color: Theme.withAlpha(rules.loadColor, 0.14)
                InfoText {
                    id: chipText
                    anchors.centerIn: parent
                    text: PersianFormat.text(rules.loadText)
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: rules.loadColor
                }
            }
        }
        InfoText {
            width: parent.width
            text: PersianFormat.text(rules.subtitle)
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
        }
    }

    TextButton {
        id: button
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: rules.buttonText
        iconName: rules.buttonIcon
        enabled: rules.buttonEnabled
        disabledReason: rules.buttonTooltip
        onClicked: card.openRequested()
    }
}
