import QtQuick
import Velmora

// The emblem, the word "Velmora" and, in the full form, the tagline.
Column {
    property bool compact: false
    spacing: 10
    Image {
        Accessible.ignored: true
        anchors.horizontalCenter: parent.horizontalCenter
        source: "qrc:/assets/brand/emblem.png"
        width: parent.compact ? 44 : 52
        height: width
        smooth: true
        mipmap: true
    }
    InfoText {
        anchors.horizontalCenter: parent.horizontalCenter
        heading: true
        text: PersianFormat.text("Velmora")
        font.family: Theme.fontFamily
        font.pixelSize: 21
        font.weight: Font.DemiBold
        font.letterSpacing: 0.3
        color: Theme.text
    }
    InfoText {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !parent.compact
        text: "بازی روان، بدون دردسر"
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.textSecondary
    }
}
