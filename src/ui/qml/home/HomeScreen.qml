import QtQuick
import QtQuick.Window
import Velmora

// The home tab: the selected game, the connect orb and what the connection is doing.
// A pure view over the shell's connection panel and catalogue.
FocusScope {
    id: home
    property ConnectionPanel panel
    property ShellCatalogue catalogue
    property MainShellState shellState
    property bool compact: false
    // The process-wide sharing and the console detector, for the console-sharing card.
    property var sharingValues: null
    property var consoleDetector: null
    signal routeTestRequested()

    readonly property var game: catalogue ? catalogue.selectedGame : ({})
    readonly property bool hasGame: !!(game && game.id)
    readonly property int orbState: panel ? panel.orbState : 0
    readonly property bool connected: orbState === 2

    HomeScreenModel {
        id: rules
        orbState: home.orbState
        reconnectAttempt: home.panel ? home.panel.reconnectAttempt : 0
        reconnectAttempts: home.panel ? home.panel.reconnectAttempts : 0
        exitId: AppRoot.exitNode
        viaId: AppRoot.viaNode
        catalogue: home.catalogue
        compact: home.compact
        connectedSince: home.panel ? home.panel.connectedSince : 0
        sharingValues: home.sharingValues
        consoleDetector: home.consoleDetector
    }
    property alias rules: rules

    function tapOrb() {
        if (!panel)
            return
        if (orbState === 0)
            panel.connectTunnel()
        else if (orbState === 1)
            panel.cancel()
    }
    // The keyboard focus goes to the orb, which also reads out the live latency once
    // connected. Called when the page opens with the focus and whenever the
    // focused control stops taking input.
    function focusFirst() {
        const target = layoutLoader.item ? layoutLoader.item.focusTarget() : null
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason)
        else
            home.forceActiveFocus(Qt.TabFocusReason)
    }
    // Whether the keyboard focus was last on this page. A control that hides while focused
    // leaves the focus nowhere; that does not count as leaving the page.
    property bool focusInside: false
    function holds(item) {
        for (; item; item = item.parent) {
            if (item === home)
                return true
        }
        return false
    }
    Connections {
        target: home.Window.window
        function onActiveFocusItemChanged() {
            const item = home.Window.activeFocusItem
            if (item && item !== home.Window.contentItem)
                home.focusInside = home.holds(item)
        }
    }
    onOrbStateChanged: if (focusInside) Qt.callLater(focusFirst)
    function showGames() { if (shellState) shellState.currentTab = MainShellState.Games }
    function showConsole() { if (shellState) shellState.currentTab = MainShellState.Console }
    function openRouteTest() {
        if (panel && panel.mayOpenRouteTest()) {
            routeDialog.open()
            home.routeTestRequested()
        }
    }

    RouteTrialDialog {
        id: routeDialog
        servers: home.catalogue ? home.catalogue.servers : []
        onChosen: (exitId, viaId) => {
            AppRoot.setExitNode(exitId)
            AppRoot.setViaNode(viaId)
        }
    }

    Flickable {
        id: scroller
        KeepFocusInView { flickable: scroller }
        anchors.fill: parent
        contentHeight: Math.max(body.height + 40, height)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Item {
            id: body
            width: Math.min(scroller.width - (home.compact ? 32 : 56), 1040)
            x: (scroller.width - width) / 2
            y: home.compact ? 12 : 20
            height: !home.hasGame ? placeholder.implicitHeight
                  : layoutLoader.item ? (home.compact ? layoutLoader.item.implicitHeight : layoutLoader.item.height) : 0

            NoGamePlaceholder {
                id: placeholder
                visible: !home.hasGame
                width: parent.width
                title: rules.placeholderTitle
                hint: rules.placeholderHint
                announcements: home.catalogue ? home.catalogue.announcements : []
                onDismissed: (id) => home.catalogue.dismissAnnouncement(id)
                onGamesRequested: home.showGames()
            }
            // Only the shown layout exists: a hidden one would still follow the connection.
            Loader {
                id: layoutLoader
                // Inside the layouts "home" names their own property; this is the screen.
                readonly property Item screen: home
                width: parent.width
                active: home.hasGame
                sourceComponent: home.compact ? compactLayout : wideLayout
            }
            Component {
                id: compactLayout
                HomeCompact {
                    width: body.width
                    minimumHeight: layoutLoader.screen.height - 36
                    home: layoutLoader.screen
                }
            }
            Component {
                id: wideLayout
                HomeWide {
                    width: body.width
                    availableHeight: layoutLoader.screen.height - 40
                    home: layoutLoader.screen
                }
            }
        }
    }
}
