import QtQuick
import Velmora

// What the tunnel wins: the game server's latency before connecting next to the one
// through the tunnel, and the difference in words. Every text and colour comes in the map.
Card {
    id: card
    property var gain: ({})

    radius: 16
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 28

    // Read as one element with the sentence the rules give; its parts stay out of the tree.
    Accessible.role: Accessible.StaticText
    Accessible.name: gain.spoken || ""
    Accessible.ignored: !visible || !gain.spoken

    component Figure: Column {
        property string label
        property string value
        property color valueColor: Theme.text
        spacing: 2
        Text {
            text: PersianFormat.text(parent.label)
            font.family: Theme.fontFamily
            font.pixelSize: 11
            color: Theme.textSecondary
        }
        Row {
            spacing: 4
            Text {
                id: number
                text: PersianFormat.text(parent.parent.value)
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.weight: Font.Bold
                color: parent.parent.valueColor
            }
            Text {
                anchors.baseline: number.baseline
                text: PersianFormat.text(card.gain.unit || "")
                font.family: Theme.fontFamily
                font.pixelSize: 11
                color: Theme.textSecondary
            }
        }
    }

    Column {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 8
        Text {
            width: parent.width
            text: PersianFormat.text(card.gain.title || "")
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
        }
        Row {
            spacing: 14
            Figure {
                label: card.gain.directLabel || ""
                value: card.gain.direct || ""
                valueColor: Theme.textSecondary
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 8
                name: "arrow_back"
                size: 18
                color: Theme.textSecondary
            }
            Figure {
                label: card.gain.tunnelLabel || ""
                value: card.gain.tunnel || ""
                valueColor: card.gain.color || Theme.text
            }
        }
        Row {
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: card.gain.won === true
                name: "bolt"
                filled: true
                size: 16
                color: card.gain.color || Theme.text
            }
            Text {
                width: column.width - 22
                text: PersianFormat.text(card.gain.text || "")
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: card.gain.color || Theme.text
            }
        }
    }
}
