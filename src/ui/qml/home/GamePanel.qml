import QtQuick
import Velmora

// The selected-game card as the home screen shows it: change only while off.
SelectedGameCard {
    property Item home
    game: home.game
    canChange: home.rules.canChangeGame
    onChangeRequested: home.showGames()
}
