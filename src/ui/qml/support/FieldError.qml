import QtQuick
import Velmora

// A red line under a field; takes no room while empty.
Text {
    width: parent ? parent.width : implicitWidth
    visible: text.length > 0
    horizontalAlignment: Text.AlignLeft
    wrapMode: Text.Wrap
    font.family: Theme.fontFamily
    font.pixelSize: 13
    color: Theme.danger
}
