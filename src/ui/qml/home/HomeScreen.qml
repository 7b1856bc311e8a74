import QtQuick
import Velmora

// The home tab: the selected game, the connect orb and what the connection is doing.
// A pure view over the shell's connection panel and catalogue.
Item {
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
                  : home.compact ? compactLayout.implicitHeight : wideLayout.height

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
            HomeCompact {
                id: compactLayout
                visible: home.hasGame && home.compact
                width: parent.width
                minimumHeight: home.height - 36
                home: home
            }
            HomeWide {
                id: wideLayout
                visible: home.hasGame && !home.compact
                width: parent.width
                availableHeight: home.height - 40
                home: home
            }
        }
    }
}
