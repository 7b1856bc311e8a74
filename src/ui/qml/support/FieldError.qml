import QtQuick
import Velmora

// A red line under a field; takes no room while empty.
Text {
    width: parent ? parent.width : implicitWidth
    visible: text.length > 0
    // An alert: screen readers speak it as it appears.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    Accessible.ignored: !visible
    horizontalAlignment: Text.AlignLeft
    wrapMode: Text.Wrap
    font.family: Theme.fontFamily
    font.pixelSize: 13
    color: Theme.danger
}
