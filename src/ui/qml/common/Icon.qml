import QtQuick
import Velmora

// A Material icon by its ligature name; `filled` picks the rounded style, else outlined.
Text {
    property string name
    property bool filled: false
    property real size: 22
    text: name
    font.family: filled ? Theme.iconsRound : Theme.iconsOutlined
    font.pixelSize: size
    color: Theme.text
    renderType: Text.QtRendering
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
