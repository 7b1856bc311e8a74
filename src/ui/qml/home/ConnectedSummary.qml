import QtQuick
import Velmora

// Under the orb while connected: the title, the timer line and the turn-off button.
Column {
    id: summary
    property Item home
    // The compact layout puts the button last, under the cards.
    property bool showButton: true
    spacing: 10

    InfoText {
        heading: true
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: PersianFormat.text(summary.home.rules.connectedTitle)
        font.family: Theme.fontFamily
        font.pixelSize: 22
        font.weight: Font.Bold
        color: Theme.text
    }
    ConnectedTimer {
        visible: summary.home.panel && summary.home.panel.connectedSince > 0
        width: parent.width
        minutesText: summary.home.rules.timerText
        relayName: summary.home.rules.timerRelay
        exitName: summary.home.rules.timerExit
        onTick: summary.home.rules.now = Date.now()
    }
    property alias turnOffButton: turnOff
    TurnOffButton {
        id: turnOff
        visible: summary.showButton
        home: summary.home
    }
}
