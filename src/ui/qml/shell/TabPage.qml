import QtQuick
import Velmora

// The frame of one tab's page: its title and room for the screen, at most maxWidth wide.
Item {
    id: page
    property string title
    property real maxWidth: 1040
    default property alias content: body.data

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            width: Math.min(page.width - 48, page.maxWidth)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 16
            spacing: 8
            Text {
                width: parent.width
                text: PersianFormat.text(page.title)
                font.family: Theme.fontFamily
                font.pixelSize: 23
                font.weight: Font.DemiBold
                font.letterSpacing: -0.4
                lineHeight: 1.4
                color: Theme.text
            }
            Item {
                id: body
                width: parent.width
                height: childrenRect.height
            }
        }
    }
}
