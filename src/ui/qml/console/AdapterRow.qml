import QtQuick
import Velmora

// One network adapter: a radio mark, the name, the description on one line and "قطع"
// when it is not up.
Item {
    id: row
    property var adapter: ({})
    property string downTag
    signal chosen(string name)

    objectName: "adapter-" + (adapter.name || "")
    readonly property bool selected: !!adapter.selected
    implicitHeight: 58
    activeFocusOnTab: enabled
    Accessible.role: Accessible.RadioButton
    Accessible.name: (adapter.name || "") + (adapter.up ? "" : "، " + row.downTag)
    Accessible.checkable: true
    Accessible.checked: row.selected
    Accessible.onPressAction: row.activate()
    Accessible.description: [row.adapter.description || "", row.enabled ? "" : "غیرفعال"].filter((t) => t.length > 0).join("، ")
    Accessible.ignored: !visible
    opacity: enabled ? 1 : 0.55
    Behavior on opacity { NumberAnimation { duration: 140 } }

    function activate() {
        if (row.enabled)
            row.chosen(row.adapter.name)
    }

    FocusRing { shown: row.activeFocus; anchors.margins: 1 }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: row.selected ? Theme.withAlpha(Theme.accent, 0.07)
                            : (row.enabled && mouse.containsMouse ? Qt.rgba(1, 1, 1, 0.04) : "transparent")
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    Icon {
        id: mark
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: row.selected ? "radio_button_checked" : "radio_button_unchecked"
        size: 20
        color: row.selected ? Theme.accent : Theme.textSecondary
    }
    Column {
        anchors.left: mark.right
        anchors.leftMargin: 12
        anchors.right: tag.visible ? tag.left : parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            width: parent.width
            text: row.adapter.name || ""
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            color: row.selected ? Theme.accent : Theme.text
        }
        Text {
            width: parent.width
            text: row.adapter.description || ""
            maximumLineCount: 1
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
        }
    }
    Rectangle {
        id: tag
        visible: !row.adapter.up
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: tagText.implicitWidth + 16
        height: 22
        radius: 11
        color: Qt.rgba(1, 1, 1, 0.06)
        border.width: 1
        border.color: Theme.hairline
        Text {
            id: tagText
            anchors.centerIn: parent
            text: row.downTag
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: row.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.activate()
    }
    Keys.onReturnPressed: row.activate()
    Keys.onEnterPressed: row.activate()
    Keys.onSpacePressed: row.activate()
}
