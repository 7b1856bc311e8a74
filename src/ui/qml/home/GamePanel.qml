import QtQuick
import Velmora

// The selected-game card as the home screen shows it: change only while off, and the
// server card as its picker once the list holds an exit server.
SelectedGameCard {
    id: panel
    property Item home
    readonly property var servers: home.catalogue ? home.catalogue.servers : []
    readonly property bool hasExitServer: servers.some((s) => s.role === "exit")

    game: home.game
    canChange: home.rules.canChangeGame
    onChangeRequested: home.showGames()
    picker: hasExitServer ? serverCard : null

    Component {
        id: serverCard
        ServerCard {
            servers: panel.servers
            exitId: AppRoot.exitNode
            viaId: AppRoot.viaNode
            connectionOff: panel.home.orbState === 0
            onOpenRequested: panel.home.openRouteTest()
        }
    }
}
