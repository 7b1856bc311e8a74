import QtQuick
import Velmora

// The keyboard focus mark every focusable control shows: an accent outline just outside the
// control, following its corners. Place it as a child of the control; `shown` follows the
// control's focus unless a control says otherwise.
Rectangle {
    id: ring
    property Item target: parent
    property real gap: 3
    property real targetRadius: 12
    property bool shown: target !== null && target.activeFocus
    anchors.fill: target
    anchors.margins: -gap
    radius: targetRadius + gap
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
    z: 100
}
