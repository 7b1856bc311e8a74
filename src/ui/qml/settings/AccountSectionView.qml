import QtQuick
import Velmora

// Who is signed in, the subscription and the statistics. Made anew each time it opens,
// so the profile is fetched again.
Column {
    id: section
    spacing: 18

    AccountSection {
        id: account
        Component.onCompleted: start()
    }

    Item {
        width: parent.width
        height: 68
        Rectangle {
            id: avatar
            width: 68; height: 68; radius: 22
            anchors.left: parent.left
            color: Theme.withAlpha(Theme.accent, 0.10)
            border.width: 1
            border.color: Theme.withAlpha(Theme.accent, 0.25)
            Icon {
                anchors.centerIn: parent
                name: "person"
                filled: true
                size: 34
                color: Theme.accent
            }
        }
        Column {
            anchors.left: avatar.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            InfoText {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: PersianFormat.text(account.phoneText)
                font.family: Theme.fontFamily
                font.pixelSize: 21
                font.weight: Font.DemiBold
                color: Theme.text
            }
            InfoText {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: PersianFormat.text(account.subtitle)
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.textSecondary
            }
        }
    }

    SubscriptionCard {
        width: parent.width
        account: account
    }

    Column {
        width: parent.width
        visible: account.stats.length > 0
        SectionTitle {
            width: parent.width
            gapAbove: 6
            text: "تا حالا با Velmora"
        }
        Row {
            id: tiles
            width: parent.width
            spacing: 14
            readonly property real tileWidth: (width - spacing * Math.max(0, account.stats.length - 1))
                                              / Math.max(1, account.stats.length)
            // One height for all tiles, the tallest content's.
            readonly property real contentHeight: {
                let tallest = 0
                for (let i = 0; i < tileRepeater.count; ++i) {
                    const tile = tileRepeater.itemAt(i)
                    if (tile)
                        tallest = Math.max(tallest, tile.contentHeight)
                }
                return tallest
            }
            Repeater {
                id: tileRepeater
                model: account.stats
                delegate: Card {
                    required property var modelData
                    readonly property real contentHeight: tileColumn.implicitHeight
                    width: tiles.tileWidth
                    height: Math.max(96, tiles.contentHeight + 32)
                    Column {
                        id: tileColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        InfoText {
                            width: parent.width
                            horizontalAlignment: Text.AlignLeft
                            text: PersianFormat.text(modelData.value)
                            font.family: Theme.fontFamily
                            font.pixelSize: 26
                            font.weight: Font.DemiBold
                            color: modelData.accent ? Theme.accent : Theme.text
                        }
                        InfoText {
                            width: parent.width
                            horizontalAlignment: Text.AlignLeft
                            text: PersianFormat.text(modelData.label)
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.textSecondary
                        }
                    }
                }
            }
        }
    }
}
