import QtQuick
import Velmora

// Floating notice at the bottom; each shows for its duration (4 s by default).
Item {
    id: root
    property real bottomOffset: 24
    height: bar.height
    z: 100

    function show(message, durationMs) {
        label.text = PersianFormat.text(message)
        hideTimer.interval = durationMs > 0 ? durationMs : 4000
        bar.opacity = 1
        hideTimer.restart()
    }

    Connections {
        target: Notices
        function onPosted(text, durationMs) { root.show(text, durationMs) }
    }

    Rectangle {
        id: bar
        anchors.horizontalCenter: parent.horizontalCenter
        y: opacity > 0 ? 0 : 12
        width: Math.min(root.width - 32, label.implicitWidth + 40)
        height: label.implicitHeight + 26
        radius: 14
        color: Theme.snackBar
        border.width: 1
        border.color: Theme.hairline
        opacity: 0
        visible: opacity > 0
        // An alert: screen readers speak each notice as it appears.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: label.text
        Accessible.ignored: !visible
        Behavior on opacity { NumberAnimation { duration: 180 } }
        Behavior on y { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Text {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width - 72)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.text
        }
    }
    Timer { id: hideTimer; interval: 4000; onTriggered: bar.opacity = 0 }
}
