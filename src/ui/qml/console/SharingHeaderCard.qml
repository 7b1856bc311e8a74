import QtQuick
import Velmora

// The header card: the game-pad icon (mint while sharing runs), the title, the status
// text and the main switch.
Card {
    id: card
    property ConsoleScreenModel model
    readonly property alias toggle: toggle
    radius: 22
    tint: card.model && card.model.running ? Theme.accent : "transparent"
    implicitHeight: Math.max(88, texts.implicitHeight + 36)

    Rectangle {
        id: iconBox
        width: 48
        height: 48
        radius: 15
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.withAlpha(card.model && card.model.running ? Theme.accent : Theme.neutral, 0.14)
        Behavior on color { ColorAnimation { duration: 240 } }
        Icon {
            anchors.centerIn: parent
            name: "sports_esports"
            size: 26
            color: card.model && card.model.running ? Theme.accent : Theme.textEmphasis
            Behavior on color { ColorAnimation { duration: 240 } }
        }
    }
    Column {
        id: texts
        anchors.left: iconBox.right
        anchors.leftMargin: 14
        anchors.right: toggle.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        InfoText {
            width: parent.width
            text: card.model ? card.model.title : ""
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.text
        }
        InfoText {
            width: parent.width
            text: card.model ? "\u200F" + card.model.statusText : ""
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 13
            lineHeight: 1.3
            color: card.model && card.model.running ? Theme.accent : Theme.textSecondary
        }
    }
    ToggleSwitch {
        id: toggle
        objectName: "share-toggle"
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 54
        height: 30
        label: card.model ? card.model.switchLabel : ""
        checked: !!card.model && card.model.running
        busy: !!card.model && card.model.busy
        enabled: !!card.model && card.model.switchEnabled
        disabledReason: card.model ? card.model.statusText : ""
        onToggled: card.model.toggle()
    }
}
