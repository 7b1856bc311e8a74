import QtQuick
import Velmora

// The sign-in screens: a 56 px top bar without the brand, the brand block and the steps.
PageBackdrop {
    id: login
    glowColor: Theme.accent

    TopBar {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
    }

    BrandBlock {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: topBar.bottom
        anchors.topMargin: Math.max(24, (login.height - topBar.height) * 0.18)
    }
}
