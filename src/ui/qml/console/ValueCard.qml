import QtQuick
import Velmora

// A card of value rows with hairlines between them.
Card {
    id: card
    property var rows: []
    property string copyTooltip
    signal copyRequested(string label, string value)

    radius: 18
    implicitHeight: list.implicitHeight + 8
    Column {
        id: list
        y: 4
        width: parent.width
        Repeater {
            model: card.rows
            Column {
                id: slot
                required property var modelData
                required property int index
                width: list.width
                Rectangle {
                    visible: slot.index > 0
                    x: 16
                    width: parent.width - 32
                    height: 1
                    color: Theme.hairline
                }
                ValueRow {
                    width: parent.width
                    entry: slot.modelData
                    copyTooltip: card.copyTooltip
                    onCopyRequested: (label, value) => card.copyRequested(label, value)
                }
            }
        }
    }
}
