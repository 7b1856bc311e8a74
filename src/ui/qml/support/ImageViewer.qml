import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velmora

// An attached image over a dark backdrop; the wheel zooms, dragging pans.
Popup {
    id: viewer
    objectName: "imageViewer"
    property url source
    function show(url) {
        source = url
        picture.scale = 1
        open()
    }

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.88) }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: Math.max(width, picture.width * picture.scale)
        contentHeight: Math.max(height, picture.height * picture.scale)
        Image {
            id: picture
            source: viewer.source
            fillMode: Image.PreserveAspectFit
            readonly property real fit: status === Image.Ready
                ? Math.min(1, (flick.width - 48) / implicitWidth, (flick.height - 48) / implicitHeight) : 1
            width: implicitWidth * fit
            height: implicitHeight * fit
            transformOrigin: Item.TopLeft
            x: (flick.contentWidth - width * scale) / 2
            y: (flick.contentHeight - height * scale) / 2
            smooth: true
            mipmap: true
        }
        WheelHandler {
            onWheel: (event) => {
                const factor = event.angleDelta.y > 0 ? 1.15 : 1 / 1.15
                picture.scale = Math.max(1, Math.min(6, picture.scale * factor))
            }
        }
        PinchHandler {
            target: null
            onActiveScaleChanged: picture.scale = Math.max(1, Math.min(6, activeScale))
        }
    }

    Rectangle {
        id: closeButton
        anchors.top: parent.top
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.ignored: !visible
        Accessible.name: SupportTexts.close
        Accessible.onPressAction: viewer.close()
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                viewer.close()
            }
        }
        FocusRing { targetRadius: 20 }
        anchors.right: parent.right
        anchors.margins: 16
        width: 40; height: 40; radius: 20
        color: closeMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.08)
        Icon {
            anchors.centerIn: parent
            name: "close"
            size: 22
            color: Theme.text
        }
        MouseArea {
            id: closeMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: viewer.close()
        }
        ToolTip.visible: closeMouse.containsMouse
        ToolTip.text: SupportTexts.close
        ToolTip.delay: 500
    }
}
