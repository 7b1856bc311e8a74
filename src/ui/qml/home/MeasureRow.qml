import QtQuick
import Velmora

// One measured way on the network card: icon and title at the start, the value at the end
// with its detail under it. `values` holds title, value, dimmed, detail and, optionally,
// valueColor.
Item {
    id: row
    property string iconName
    property var values: ({})

    implicitHeight: Math.max(title.implicitHeight, numbers.implicitHeight)
    // Read as one element: the way, its value and the detail.
    Accessible.role: Accessible.StaticText
    Accessible.name: [row.values.title || "", row.values.value || "", row.values.detail || ""].filter((t) => t.length > 0).join("، ")
    Accessible.ignored: !visible || !row.values.title

    Icon {
        id: icon
        anchors.left: parent.left
        anchors.verticalCenter: title.verticalCenter
        name: row.iconName
        size: 18
        color: Theme.textSecondary
    }
    Text {
        id: title
        anchors.left: icon.right
        anchors.leftMargin: 8
        anchors.right: numbers.left
        anchors.rightMargin: 10
        anchors.top: parent.top
        anchors.topMargin: 2
        text: PersianFormat.text(row.values.title || "")
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.textEmphasis
    }
    Column {
        id: numbers
        anchors.right: parent.right
        anchors.top: parent.top
        width: Math.min(implicitWidth, row.width * 0.6)
        spacing: 1
        Text {
            anchors.right: parent.right
            text: PersianFormat.text(row.values.value || "")
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: row.values.dimmed ? Font.Normal : Font.DemiBold
            color: row.values.dimmed ? Theme.textSecondary : (row.values.valueColor || Theme.text)
        }
        Text {
            anchors.right: parent.right
            visible: (row.values.detail || "").length > 0
            text: PersianFormat.text(row.values.detail || "")
            font.family: Theme.fontFamily
            font.pixelSize: 11
            color: Theme.textSecondary
        }
    }
}
