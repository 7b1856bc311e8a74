import QtQuick
import Velmora

// A small grey heading with room above and below.
Item {
    property alias text: label.text
    property real gapAbove: 26
    implicitWidth: label.implicitWidth
    implicitHeight: gapAbove + label.implicitHeight + 12
    InfoText {
        id: label
        heading: true
        y: parent.gapAbove
        width: parent.width
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.letterSpacing: 0.5
        color: Theme.textSecondary
    }
}
