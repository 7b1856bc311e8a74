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

        AppRootView { anchors.fill: parent }
        SnackBar {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 80
        }
    }
}
