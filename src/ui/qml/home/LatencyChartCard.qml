import QtQuick
import Velmora

// The last minutes of live latency as a small chart. Compact, the chart is 64 px high;
// expanded, it takes the height the card is given.
Card {
    id: card
    property var history: []
    property bool expanded: false

    LatencyChartModel {
        id: model
        history: card.history
    }

    radius: 20
    implicitWidth: 360
    implicitHeight: 16 + title.implicitHeight + 10 + 64 + (model.hasScale ? caption.height : 0) + 12

    Accessible.role: Accessible.Chart
    // The summary names the chart itself; before it can be drawn, the title and why not.
    Accessible.name: model.hasScale ? model.summary : model.title + "، " + model.placeholder
    Accessible.ignored: !visible

    Text {
        id: title
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 16
        text: PersianFormat.text(model.title)
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.text
    }

    // The chart draws its newest entries on the right whatever the reading direction, so this
    // block keeps left and right as they are and "اکنون" sits under the newest values.
    Item {
        id: area
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 10
        height: card.expanded ? Math.max(64, card.height - y - 12 - (model.hasScale ? caption.height : 0)) : 64

        LatencyChart {
            anchors.fill: parent
            visible: model.hasScale
            history: card.history
        }
        Text {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            visible: !model.hasScale
            text: PersianFormat.text(model.placeholder)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.textSecondary
        }
    }
    Item {
        id: caption
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        visible: model.hasScale
        anchors.left: area.left
        anchors.right: area.right
        anchors.top: area.bottom
        height: now.implicitHeight + 2
        Text {
            id: now
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: PersianFormat.text(model.nowCaption)
            font.family: Theme.fontFamily
            font.pixelSize: 11
            color: Theme.textSecondary
        }
    }
}
