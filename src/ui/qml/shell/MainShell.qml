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

    ShellCatalogue {
        id: catalogue
        shellState: shellModel
    }
    property alias catalogue: catalogue

    ConnectionPanel {
        id: connectionPanel
        shellState: shellModel
        catalogue: catalogue
    }
    property alias connectionPanel: connectionPanel
    readonly property real bottomNavHeight: bottomNav.height
    Component.onCompleted: {
        catalogue.start()
        // The home page's measurements wait for the first frame.
        Qt.callLater(connectionPanel.start)
        Qt.callLater(pages.focusCurrent)
    }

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
        ServerUnreachableBanner {
            id: banner
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: topBar.bottom
            visible: catalogue.serverUnreachable
            height: visible ? implicitHeight : 0
            text: catalogue.unreachableText
            retryText: catalogue.retryText
            retrying: catalogue.retrying
            onRetryRequested: catalogue.retry()
        }
        ShellPages {
            id: pages
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: banner.bottom
            anchors.bottom: parent.bottom
            tabs: shellModel.tabs
            currentTab: shellModel.currentTab
            shellState: shellModel
            catalogue: catalogue
            panel: connectionPanel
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
