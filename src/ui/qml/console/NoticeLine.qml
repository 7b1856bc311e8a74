import QtQuick
import Velmora

// A line with an icon and text in one colour (amber notice, red error, grey information).
Item {
    id: line
    property string iconName: "info"
    property color tone: Theme.warning
    property string text
    property bool boxed: true
    implicitHeight: message.implicitHeight + (boxed ? 22 : 4)
    // Warnings and errors are alerts a screen reader speaks as they appear.
    Accessible.role: line.tone === Theme.textSecondary ? Accessible.StaticText : Accessible.AlertMessage
    Accessible.name: line.text
    Accessible.ignored: !visible || line.text.length === 0

    Rectangle {
        anchors.fill: parent
        visible: line.boxed
        radius: 14
        color: Theme.withAlpha(line.tone, 0.08)
        border.width: 1
        border.color: Theme.withAlpha(line.tone, 0.25)
    }
    Icon {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: line.boxed ? 12 : 0
        y: line.boxed ? 11 : 2
        name: line.iconName
        size: 19
        color: line.tone
    }
    Text {
        id: message
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: line.boxed ? 12 : 0
        y: line.boxed ? 11 : 2
        // A leading mark keeps the line right to left when it starts with a Latin word.
        text: line.text.length > 0 ? "\u200F" + line.text : ""
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        font.family: Theme.fontFamily
        font.pixelSize: 13
        lineHeight: 1.35
        color: line.tone
    }
}
