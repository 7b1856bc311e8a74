import QtQuick
import QtQuick.Controls.Basic
import Velmora

// A switch: a mint track with the knob at the end while on, a ring in the knob while busy.
// Reached by Tab and flipped by a click, Enter or Space when enabled; `toggled` asks the
// owner to change it, the shown position follows `checked`.
Item {
    id: root
    property bool checked: false
    property bool busy: false
    property string label
    // Why the switch cannot be used now, read with its disabled state.
    property string disabledReason
    signal toggled()

    readonly property bool acts: enabled && !busy
    implicitWidth: 46
    implicitHeight: 26
    activeFocusOnTab: enabled
    opacity: enabled || busy ? 1 : 0.45
    Behavior on opacity { NumberAnimation { duration: 140 } }

    Accessible.role: Accessible.CheckBox
    Accessible.name: root.label
    Accessible.checkable: true
    Accessible.checked: root.checked
    Accessible.focusable: root.enabled
    Accessible.description: root.busy ? "در حال انجام"
                          : root.enabled ? "" : (root.disabledReason.length > 0 ? "غیرفعال، " + root.disabledReason : "غیرفعال")
    Accessible.ignored: !visible
    Accessible.onPressAction: root.activate()
    Accessible.onToggleAction: root.activate()

    function activate() {
        if (root.acts && root.visible)
            root.toggled()
    }

    FocusRing { shown: root.activeFocus; radius: height / 2 }
    Rectangle {
        id: track
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? Theme.accent : Qt.rgba(1, 1, 1, 0.10)
        border.width: root.checked ? 0 : 1
        border.color: Theme.hairline
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    Rectangle {
        id: knob
        width: root.height - 6
        height: width
        radius: width / 2
        anchors.verticalCenter: parent.verticalCenter
        // Off at the start edge, on at the end; anchors follow the layout's direction.
        anchors.left: parent.left
        anchors.leftMargin: root.checked ? root.width - width - 3 : 3
        color: root.checked ? Theme.textOnAccent : Theme.textSecondary
        Behavior on anchors.leftMargin { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        BusyIndicator {
            Accessible.ignored: !visible
            anchors.centerIn: parent
            width: parent.width + 2
            height: width
            padding: 0
            visible: root.busy
            running: root.busy && WindowActivity.active
            palette.dark: root.checked ? Theme.accent : Theme.text
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: root.acts ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: { root.forceActiveFocus(Qt.MouseFocusReason); root.activate() }
    }
    Keys.onReturnPressed: root.activate()
    Keys.onEnterPressed: root.activate()
    Keys.onSpacePressed: root.activate()
}
