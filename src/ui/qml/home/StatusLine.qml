import QtQuick
import Velmora

// The two lines under the orb: what the orb does now and a hint; cross-fades on change.
Item {
    id: line
    property string title
    property string hint
    property string tone: "normal"   // accent | muted | normal

    implicitHeight: 58
    implicitWidth: 280

    Column {
        id: shown
        width: parent.width
        spacing: 4
        InfoText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: PersianFormat.text(line.title)
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: line.tone === "accent" ? Theme.accent : line.tone === "muted" ? Theme.textSecondary : Theme.text
            Behavior on color { ColorAnimation { duration: 240 } }
        }
        InfoText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: PersianFormat.text(line.hint)
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.textSecondary
        }
    }
    // Fade the texts out and back in when the state's words change.
    SequentialAnimation {
        id: swap
        NumberAnimation { target: shown; property: "opacity"; to: 0.15; duration: 120 }
        NumberAnimation { target: shown; property: "opacity"; to: 1; duration: 120 }
    }
    onTitleChanged: swap.restart()
}
