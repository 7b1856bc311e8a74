import QtQuick
import Velmora

// The selected game above the connect control: cover, name, caption and "change"; the
// server picker, when given, below a divider.
Card {
    id: card
    property var game: ({})
    property bool canChange: true
    property Component picker: null
    signal changeRequested()

    GameCardModel {
        id: rules
        canChange: card.canChange
    }

    radius: 20
    implicitWidth: 360
    implicitHeight: content.implicitHeight + 32

    Column {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 14

        Item {
            width: parent.width
            height: Math.max(cover.height, texts.implicitHeight, change.implicitHeight)
            GameCover {
                id: cover
                game: card.game
                size: 44
                radius: 12
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                id: texts
                anchors.left: cover.right
                anchors.leftMargin: 12
                anchors.right: change.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                InfoText {
                    width: parent.width
                    text: PersianFormat.text(card.game.name || "")
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                InfoText {
                    width: parent.width
                    text: PersianFormat.text(rules.caption)
                    horizontalAlignment: Text.AlignLeft
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.textSecondary
                }
            }
            TextButton {
                id: change
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: rules.changeText
                enabled: rules.changeEnabled
                disabledReason: rules.disabledReason
                onClicked: card.changeRequested()
            }
        }

        Rectangle {
            visible: card.picker !== null
            width: parent.width
            height: 1
            color: Theme.hairline
        }
        Loader {
            active: card.picker !== null
            visible: active
            width: parent.width
            sourceComponent: card.picker
        }
    }
}
