import QtQuick
import QtQuick.Controls.Basic
import Velmora

// One mode chip: icon and label, mint while selected, greyed while disabled (with the
// reason on hover). `chosen` is asked only when the chip acts.
Item {
    id: chip
    property var chipData: ({})
    signal chosen(string mode)

    objectName: "mode-" + (chipData.mode || "")
    readonly property bool selected: !!chipData.selected
    readonly property bool acts: !!chipData.acts
    implicitWidth: row.implicitWidth + 36
    implicitHeight: 40
    activeFocusOnTab: !!chipData.enabled
    Accessible.role: Accessible.RadioButton
    Accessible.name: chipData.label || ""
    Accessible.checkable: true
    Accessible.checked: chip.selected
    Accessible.onPressAction: chip.activate()
    Accessible.description: chip.chipData.enabled ? "" : ((chip.chipData.tooltip || "").length > 0 ? "غیرفعال، " + chip.chipData.tooltip : "غیرفعال")
    Accessible.ignored: !visible

    function activate() {
        if (chip.acts)
            chip.chosen(chip.chipData.mode)
    }

    FocusRing { shown: chip.activeFocus; radius: 23 }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.selected ? Theme.withAlpha(Theme.accent, 0.12)
                             : (chip.acts && mouse.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.03))
        border.width: 1
        border.color: chip.selected ? Theme.withAlpha(Theme.accent, 0.45) : Theme.hairline
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        opacity: chip.chipData.enabled || chip.selected ? 1 : 0.45
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.chipData.icon || ""
            size: 19
            color: label.color
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: chip.chipData.label || ""
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: chip.selected ? Theme.accent : Theme.textEmphasis
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: chip.acts ? Qt.PointingHandCursor : (chip.chipData.enabled ? Qt.ArrowCursor : Qt.ForbiddenCursor)
        onClicked: chip.activate()
    }
    Keys.onReturnPressed: chip.activate()
    Keys.onEnterPressed: chip.activate()
    Keys.onSpacePressed: chip.activate()
    ToolTip.visible: (chip.chipData.tooltip || "").length > 0 && mouse.containsMouse
    ToolTip.text: chip.chipData.tooltip || ""
}
