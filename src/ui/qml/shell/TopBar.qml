import QtQuick
import Velmora

// The window's top bar: a drag area with the window buttons at the end and, in the
// compact layout, the emblem and brand word at the start.
DragArea {
    id: bar
    property bool showBrand: false
    height: showBrand ? 56 : 44

    Row {
        visible: bar.showBrand
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Image {
            source: "qrc:/assets/brand/emblem.png"
            width: 30; height: 30
            mipmap: true
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: PersianFormat.text("Velmora")
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: Theme.text
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // At the end edge; the buttons themselves stay left to right.
    Item {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: buttons.implicitWidth
        height: buttons.implicitHeight
        WindowButtons { id: buttons }
    }
}
