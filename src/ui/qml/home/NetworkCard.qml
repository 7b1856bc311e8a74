import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The home page's network card before connecting: the link's kind and verdict, the way to
// the modem, the selected game's latency without the tunnel, and one line of advice.
// Every text and colour comes in the maps; an empty map hides its piece.
Card {
    id: card
    property string statusLine
    property var chip: ({})
    property var linkRow: ({})
    property var advice: ({})
    property var preConnect: ({})
    property bool busy: false
    signal refreshRequested()

    readonly property bool hasChip: chip.text !== undefined
    readonly property bool hasLinkRow: linkRow.title !== undefined
    readonly property bool hasPreConnect: preConnect.title !== undefined
    readonly property bool hasAdvice: advice.text !== undefined

    implicitWidth: 360
    implicitHeight: content.implicitHeight + 32

    Column {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        // Header: link kind and verdict at the start, refresh (or the busy ring) at the end.
        Item {
            width: parent.width
            height: Math.max(34, status.implicitHeight)
            Icon {
                id: linkIcon
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: "router"
                size: 20
                color: Theme.textEmphasis
            }
            InfoText {
                id: status
                anchors.left: linkIcon.right
                anchors.leftMargin: 8
                anchors.right: chipPill.visible ? chipPill.left : refresh.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                // A leading mark makes the line right to left even when it starts with a
                // Latin name ("Wi-Fi", an adapter's), so the separator stays between the parts.
                text: PersianFormat.text(card.statusLine)
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.text
            }
            Rectangle {
                id: chipPill
                visible: card.hasChip
                anchors.right: refresh.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: chipText.implicitWidth + 20
                height: 26
                radius: 13
                opacity: card.chip.dimmed ? 0.7 : 1
                color: card.hasChip ? Theme.withAlpha(card.chip.color, 0.12) : "transparent"
                border.width: 1
                border.color: card.hasChip ? Theme.withAlpha(card.chip.color, 0.30) : "transparent"
                InfoText {
                    id: chipText
                    anchors.centerIn: parent
                    text: PersianFormat.text(card.chip.text || "")
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: card.chip.color || Theme.textSecondary
                }
            }
            Item {
                id: refresh
                anchors.right: parent.right
                activeFocusOnTab: true
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        event.accepted = true
                        if (!card.busy) card.refreshRequested()
                    }
                }
                FocusRing { targetRadius: 17 }
                anchors.verticalCenter: parent.verticalCenter
                width: 34
                height: 34
                Rectangle {
                    anchors.fill: parent
                    radius: 17
                    color: Theme.withAlpha(Theme.accent, 0.10)
                    opacity: !card.busy && refreshMouse.containsMouse ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 120 } }
                }
                Icon {
                    anchors.centerIn: parent
                    visible: !card.busy
                    name: "refresh"
                    size: 20
                    color: refreshMouse.containsMouse ? Theme.accentLight : Theme.accent
                }
                BusyIndicator {
                    Accessible.ignored: !visible
                    anchors.centerIn: parent
                    visible: card.busy
                    running: visible && card.busy && WindowActivity.active
                    width: 18
                    height: 18
                    padding: 0 // the style's padding leaves nothing to draw at this size
                    palette.dark: Theme.accent
                }
                MouseArea {
                    id: refreshMouse
                    anchors.fill: parent
                    enabled: !card.busy
                    hoverEnabled: true
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: card.refreshRequested()
                }
                Accessible.role: Accessible.Button
                Accessible.ignored: !visible
                Accessible.name: "اندازه‌گیری دوباره"
                Accessible.description: card.busy ? "در حال اندازه‌گیری" : ""
                Accessible.onPressAction: if (!card.busy) card.refreshRequested()
            }
        }

        MeasureRow {
            visible: card.hasLinkRow
            width: parent.width
            iconName: "settings_ethernet"
            values: card.linkRow
        }

        Rectangle {
            visible: card.hasLinkRow && card.hasPreConnect
            width: parent.width
            height: 1
            color: Theme.hairline
        }

        MeasureRow {
            visible: card.hasPreConnect
            width: parent.width
            iconName: "sports_esports"
            values: card.preConnect
        }

        // Advice: a tinted strip with its icon.
        Rectangle {
            visible: card.hasAdvice
            width: parent.width
            height: adviceText.implicitHeight + 20
            radius: 12
            color: card.hasAdvice ? Theme.withAlpha(card.advice.color, 0.08) : "transparent"
            Icon {
                id: adviceIcon
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.top: parent.top
                anchors.topMargin: 9
                name: card.advice.icon || ""
                size: 18
                color: card.advice.color || Theme.textSecondary
            }
            InfoText {
                id: adviceText
                anchors.left: adviceIcon.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: PersianFormat.text(card.advice.text || "")
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 13
                lineHeight: 1.15
                color: card.advice.color || Theme.textSecondary
            }
        }
    }
}
