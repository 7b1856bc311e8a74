import QtQuick
import Velmora

// A 6 px dot in the quality's colour and its label in small grey text.
Row {
    property color dotColor
    property string label
    spacing: 6
    Rectangle {
        width: 6; height: 6; radius: 3
        color: parent.dotColor
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        text: PersianFormat.text(parent.label)
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.textSecondary
        anchors.verticalCenter: parent.verticalCenter
    }
}
