import QtQuick
import Velmora

// The main window content after login: navigation, the tab pages and the banners.
PageBackdrop {
    id: shell
    glowColor: shellModel.glowColor

    MainShellState {
        id: shellModel
        width: shell.width
    }
    property alias shellState: shellModel

    // Wide layout: rail at the start edge, a 44 px top bar over the page.
    NavRail {
        id: rail
        visible: !shellModel.compact
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        tabs: shellModel.tabs
        currentTab: shellModel.currentTab
        onTabSelected: (index) => shellModel.currentTab = index
    }

    Item {
        id: content
        anchors.left: shellModel.compact ? parent.left : rail.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: shellModel.compact ? bottomNav.top : parent.bottom

        TopBar {
            id: topBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            showBrand: shellModel.compact
        }
        ShellPages {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: topBar.bottom
            anchors.bottom: parent.bottom
            tabs: shellModel.tabs
            currentTab: shellModel.currentTab
        }
    }

    // Compact layout: bottom navigation.
    BottomNav {
        id: bottomNav
        visible: shellModel.compact
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: shellModel.compact ? 62 : 0
        tabs: shellModel.tabs
        currentTab: shellModel.currentTab
        onTabSelected: (index) => shellModel.currentTab = index
    }
}
