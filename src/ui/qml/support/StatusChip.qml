import QtQuick
import Velmora

// A conversation's state as a small coloured label.
Rectangle {
    id: chip
    property var status: ({})
    readonly property color tone: status.tone === "accent" ? Theme.accent
                                : status.tone === "warning" ? Theme.warning : Theme.textSecondary
    implicitWidth: label.implicitWidth + 20
    implicitHeight: 26
    Accessible.role: Accessible.StaticText
    Accessible.name: chip.status.text || ""
    Accessible.ignored: !visible || !chip.status.text
    radius: 13
    color: Theme.withAlpha(tone, 0.12)
    border.width: 1
    border.color: Theme.withAlpha(tone, 0.30)
    Text {
        id: label
        anchors.centerIn: parent
        text: PersianFormat.text(chip.status.text || "")
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Medium
        color: chip.tone
    }
}
