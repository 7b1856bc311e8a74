import QtQuick
import QtQuick.Window
import Velmora

// The five tab pages; the shown one changes with a 240 ms fade and slide.
Item {
    id: pages
    property int currentTab: 0
    property var tabs: []
    property MainShellState shellState
    property ShellCatalogue catalogue
    property ConnectionPanel panel

    // The shown page's main control takes the keyboard focus: when the shell opens, and when
    // a page opens another (a chosen game opens home) while the focus is on the page.
    function focusCurrent() {
        const loader = pageRepeater.itemAt(pages.currentTab)
        if (loader && loader.item && loader.item.focusFirst)
            loader.item.focusFirst()
    }
    function focusOnPages() {
        for (let item = pages.Window.activeFocusItem; item; item = item.parent) {
            if (item === pages)
                return true
        }
        return false
    }
    onCurrentTabChanged: if (focusOnPages()) Qt.callLater(focusCurrent)

    Repeater {
        id: pageRepeater
        model: pages.tabs
        delegate: Loader {
            id: pageLoader
            required property var modelData
            required property int index
            readonly property bool current: index === pages.currentTab
            width: pages.width
            height: pages.height
            active: current || opacity > 0
            opacity: current ? 1 : 0
            y: current ? 0 : 10
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }
            Behavior on y { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }
            sourceComponent: pageLoader.modelData.key === "games" ? gamesPage
                           : pageLoader.modelData.key === "home" ? homePage
                           : pageLoader.modelData.key === "settings" ? settingsPage
                           : pageLoader.modelData.key === "support" ? supportPage : consolePage
            Component {
                id: consolePage
                // Shown only while its tab is current; leaving the tab stops no sharing.
                ConsoleScreen {
                    source: ConsoleSharingSource
                    shown: pageLoader.current
                    compact: pages.shellState ? pages.shellState.compact : false
                }
            }
            Component {
                id: homePage
                HomeScreen {
                    panel: pages.panel
                    catalogue: pages.catalogue
                    shellState: pages.shellState
                    compact: pages.shellState ? pages.shellState.compact : false
                    sharingValues: SharingValues
                    consoleDetector: ConsoleDetector
                }
            }
            Component {
                id: settingsPage
                SettingsTab {
                    compact: pages.shellState ? pages.shellState.compact : false
                }
            }
            Component {
                id: supportPage
                HelpPage {
                    compact: pages.shellState ? pages.shellState.compact : false
                }
            }
            Component {
                id: gamesPage
                GamesScreen {
                    windowWidth: pages.shellState ? pages.shellState.width : width
                    compact: pages.shellState ? pages.shellState.compact : false
                    selectedGameId: AppRoot.selectedGameId
                    baseUrl: pages.catalogue ? pages.catalogue.baseUrl : ""
                    onGameSelected: (id) => pages.panel.chooseGame(id)
                }
            }
        }
    }
}
