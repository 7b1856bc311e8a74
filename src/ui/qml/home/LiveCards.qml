import QtQuick
import Velmora

// The three live cards while connected, in a row of equal widths: latency, jitter and
// quality with its bar meter. Every text and colour comes in the maps.
Item {
    id: root
    property var latency: ({})
    property var jitter: ({})
    property var quality: ({})

    readonly property int gap: 10
    readonly property real cardWidth: (width - 2 * gap) / 3
    readonly property bool narrow: cardWidth < 130

    implicitWidth: 420
    implicitHeight: Math.max(latencyCard.implicitHeight, jitterCard.implicitHeight, qualityCard.implicitHeight)

    component NumberCard: Card {
        id: numberCard
        property var values: ({})
        radius: 16
        implicitHeight: column.implicitHeight + 28
        // Read as one element: the title, the value with its unit, the line under it.
        Accessible.role: Accessible.StaticText
        Accessible.name: [numberCard.values.title || "",
                          (numberCard.values.value || "") + (numberCard.values.hasValue === true ? " " + (numberCard.values.unit || "") : ""),
                          numberCard.values.sub || ""].filter((t) => t.trim().length > 0).join("، ")
        Accessible.ignored: !visible || !numberCard.values.title
        Column {
            id: column
            x: 12
            y: 14
            width: numberCard.width - 24
            spacing: 4
            Text {
                width: parent.width
                text: PersianFormat.text(numberCard.values.title || "")
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.textSecondary
            }
            Row {
                anchors.left: parent.left
                spacing: 5
                Text {
                    id: number
                    text: PersianFormat.text(numberCard.values.value || "")
                    font.family: Theme.fontFamily
                    font.pixelSize: root.narrow ? 24 : 28
                    font.weight: Font.Bold
                    color: numberCard.values.valueColor || Theme.text
                }
                Text {
                    visible: numberCard.values.hasValue === true
                    anchors.baseline: number.baseline
                    text: PersianFormat.text(numberCard.values.unit || "")
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    color: Theme.textSecondary
                }
            }
            Text {
                width: parent.width
                text: PersianFormat.text(numberCard.values.sub || "")
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 11
                color: numberCard.values.subColor || Theme.textSecondary
            }
        }
    }

    NumberCard {
        id: latencyCard
        anchors.left: parent.left
        width: root.cardWidth
        height: root.height
        values: root.latency
    }
    NumberCard {
        id: jitterCard
        anchors.left: latencyCard.right
        anchors.leftMargin: root.gap
        width: root.cardWidth
        height: root.height
        values: root.jitter
    }
    Card {
        id: qualityCard
        anchors.left: jitterCard.right
        anchors.leftMargin: root.gap
        width: root.cardWidth
        height: root.height
        radius: 16
        implicitHeight: qualityColumn.implicitHeight + 28
        Accessible.role: Accessible.StaticText
        Accessible.name: [root.quality.title || "", root.quality.label || ""].filter((t) => t.length > 0).join("، ")
        Accessible.ignored: !visible || !root.quality.title
        Column {
            id: qualityColumn
            x: 12
            y: 14
            width: qualityCard.width - 24
            spacing: 8
            Text {
                width: parent.width
                text: PersianFormat.text(root.quality.title || "")
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.textSecondary
            }
            // Label and meter side by side; the meter goes under the label when narrow.
            Item {
                width: parent.width
                height: root.narrow ? label.implicitHeight + 6 + meterBox.height
                                    : Math.max(label.implicitHeight, meterBox.height)
                Text {
                    id: label
                    anchors.left: parent.left
                    anchors.top: root.narrow ? parent.top : undefined
                    anchors.verticalCenter: root.narrow ? undefined : parent.verticalCenter
                    text: PersianFormat.text(root.quality.label || "")
                    font.family: Theme.fontFamily
                    font.pixelSize: root.narrow ? 17 : 20
                    font.weight: Font.Bold
                    color: root.quality.color || Theme.textEmphasis
                }
                // The meter rises left to right in either direction, like any signal meter.
                Item {
                    id: meterBox
                    anchors.right: root.narrow ? undefined : parent.right
                    anchors.left: root.narrow ? parent.left : undefined
                    anchors.top: root.narrow ? label.bottom : undefined
                    anchors.topMargin: 6
                    anchors.verticalCenter: root.narrow ? undefined : parent.verticalCenter
                    width: meter.implicitWidth
                    height: 16
                    Row {
                        id: meter
                        LayoutMirroring.enabled: false
                        height: parent.height
                        spacing: 3
                        Repeater {
                            model: root.quality.bars || []
                            Rectangle {
                                required property int index
                                required property var modelData
                                anchors.bottom: parent.bottom
                                width: 5
                                height: modelData
                                radius: 2
                                color: (root.quality.barColors || [])[index] || Qt.rgba(1, 1, 1, 0.14)
                            }
                        }
                    }
                }
            }
        }
    }
}
