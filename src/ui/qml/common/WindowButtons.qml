import QtQuick
import QtQuick.Window
import Velmora

// Close, minimise and maximise/restore, drawn left to right, 8 px apart.
Row {
    id: root
    spacing: 8
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    readonly property var win: Window.window
    readonly property bool maximized: win ? win.visibility === Window.Maximized : false

    Repeater {
        model: [
            { key: "close", color: "#FF5F57", glyph: "close" },
            { key: "minimize", color: "#FEBC2E", glyph: "remove" },
            { key: "maximize", color: "#28C840", glyph: "unfold_more" }
        ]
        delegate: Rectangle {
            required property var modelData
            width: 12; height: 12; radius: 6
            color: modelData.color
            Icon {
                anchors.centerIn: parent
                name: modelData.key === "maximize" && root.maximized ? "unfold_less" : modelData.glyph
                filled: true
                size: 10
                color: Qt.rgba(0, 0, 0, 0.6)
                opacity: hover.containsMouse ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
            }
            MouseArea {
                id: hover
                anchors.fill: parent
                anchors.margins: -3
                hoverEnabled: true
                onClicked: {
                    if (!root.win) return
                    if (modelData.key === "close") root.win.close()
                    else if (modelData.key === "minimize") root.win.showMinimized()
                    else if (root.maximized) root.win.showNormal()
                    else root.win.showMaximized()
                }
            }
        }
    }
}
