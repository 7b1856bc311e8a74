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
            { key: "close", color: "#FF5F57", glyph: "close", label: "بستن" },
            { key: "minimize", color: "#FEBC2E", glyph: "remove", label: "کوچک کردن" },
            { key: "maximize", color: "#28C840", glyph: "unfold_more", label: "بزرگ کردن" }
        ]
        delegate: Rectangle {
            id: button
            required property var modelData
            width: 12; height: 12; radius: 6
            color: modelData.color
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.ignored: !visible
            Accessible.name: modelData.key === "maximize" && root.maximized ? "بازگرداندن اندازه" : modelData.label
            Accessible.onPressAction: button.act()
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                    event.accepted = true
                    button.act()
                }
            }
            function act() {
                if (!root.win) return
                if (modelData.key === "close") root.win.close()
                else if (modelData.key === "minimize") root.win.showMinimized()
                else if (root.maximized) root.win.showNormal()
                else root.win.showMaximized()
            }
            FocusRing { targetRadius: 6; gap: 3 }
            Icon {
                anchors.centerIn: parent
                name: modelData.key === "maximize" && root.maximized ? "unfold_less" : modelData.glyph
                filled: true
                size: 10
                color: Qt.rgba(0, 0, 0, 0.6)
                opacity: hover.containsMouse || button.activeFocus ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
            }
            MouseArea {
                id: hover
                anchors.fill: parent
                anchors.margins: -3
                hoverEnabled: true
                onClicked: button.act()
            }
        }
    }
}
