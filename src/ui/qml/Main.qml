import QtQuick
import QtQuick.Window
import Velmora

Window {
    id: window
    visible: false
    width: 1180
    height: 740
    minimumWidth: 920
    minimumHeight: 720
    title: "Velmora"
    color: "transparent"

    Item {
        anchors.fill: parent
        // Right to left throughout; blocks that must stay left to right opt out.
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        AppRootView { id: gate; anchors.fill: parent }
        // Low enough to clear the login card and the shell's pages, above the bottom navigation.
        SnackBar {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24 + gate.bottomBarHeight
        }
    }
}
