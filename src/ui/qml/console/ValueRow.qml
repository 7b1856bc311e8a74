import QtQuick
import QtQuick.Controls.Basic
import Velmora

// A value to type on the console: the label, the value in Persian digits (bold,
// selectable, amber when emphasised) and a copy button; a ring instead while it loads.
Item {
    id: row
    property var entry: ({})
    property string copyTooltip
    signal copyRequested(string label, string value)

    readonly property bool loading: !!entry.loading
    implicitHeight: 50
    // Read as one element: the label and its value (the copy button follows it).
    Accessible.role: Accessible.StaticText
    Accessible.name: (row.entry.label || "") + "، " + (row.loading ? "در حال آماده شدن" : (row.entry.shown || ""))
    Accessible.ignored: !visible

    Text {
        id: label
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: row.entry.label || ""
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.textSecondary
    }
    TextEdit {
        id: value
        visible: !row.loading
        anchors.right: copy.left
        anchors.rightMargin: 10
        anchors.left: label.right
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: row.entry.shown || ""
        readOnly: true
        Accessible.ignored: true
        selectByMouse: true
        activeFocusOnPress: false
        // Addresses read left to right; the value sits at the end of the row.
        horizontalAlignment: Text.AlignRight
        font.family: Theme.fontFamily
        font.pixelSize: 15
        font.weight: Font.Bold
        color: row.entry.emphasised ? Theme.warning : Theme.text
        selectionColor: Theme.withAlpha(Theme.accent, 0.2)
        selectedTextColor: Theme.text
    }
    BusyIndicator {
        Accessible.ignored: !visible
        anchors.right: copy.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: row.loading
        running: row.loading && WindowActivity.active
        width: 20
        height: 20
        padding: 0
        palette.dark: Theme.warning
    }
    Item {
        id: copy
        objectName: "copy-" + (row.entry.label || "")
        width: 36
        height: 36
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        enabled: !row.loading
        activeFocusOnTab: enabled
        Accessible.role: Accessible.Button
        Accessible.name: row.copyTooltip + " " + (row.entry.label || "")
        Accessible.onPressAction: copy.activate()
        Accessible.ignored: !visible
        function activate() {
            if (copy.enabled)
                row.copyRequested(row.entry.label, row.entry.value)
        }
        FocusRing { shown: copy.activeFocus }
        Rectangle {
            anchors.fill: parent
            radius: 11
            color: Theme.withAlpha(Theme.accent, 0.10)
            opacity: copy.enabled && copyMouse.containsMouse ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
        Icon {
            anchors.centerIn: parent
            name: "content_copy"
            size: 18
            color: copy.enabled ? (copyMouse.containsMouse ? Theme.accentLight : Theme.accent)
                                : Theme.withAlpha(Theme.textSecondary, 0.45)
        }
        MouseArea {
            id: copyMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: copy.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: copy.activate()
        }
        Keys.onReturnPressed: copy.activate()
        Keys.onEnterPressed: copy.activate()
        Keys.onSpacePressed: copy.activate()
        ToolTip.visible: copy.enabled && copyMouse.containsMouse
        ToolTip.text: row.copyTooltip
    }
}
