import QtQuick
import Velmora

// The games tab: title, search, and the catalogue in sections of tiles.
Item {
    id: screen
    property real windowWidth: width
    property bool compact: false
    property string selectedGameId
    property string baseUrl
    signal gameSelected(string id)

    GamesPageModel {
        id: games
        windowWidth: screen.windowWidth
        baseUrl: screen.baseUrl
        searchText: search.text
    }
    property alias model: games
    property alias searchText: search.text
    function focusFirst() { search.focusInput() }

    // The nearest tile from `from` in the direction (dx, dy), by where the tiles are drawn:
    // along the direction first, then as little sideways as possible.
    function tileNextTo(from, dx, dy) {
        const origin = from.mapToItem(column, from.width / 2, from.height / 2)
        let best = null
        let bestScore = Infinity
        for (const tile of tiles) {
            if (tile === from || !tile.visible)
                continue
            const centre = tile.mapToItem(column, tile.width / 2, tile.height / 2)
            const along = (centre.x - origin.x) * dx + (centre.y - origin.y) * dy
            const across = Math.abs((centre.x - origin.x) * dy) + Math.abs((centre.y - origin.y) * dx)
            if (along < 1)
                continue
            const score = along + 2 * across
            if (score < bestScore) {
                bestScore = score
                best = tile
            }
        }
        return best
    }
    property var tiles: []
    function moveFocus(from, dx, dy) {
        const next = tileNextTo(from, dx, dy)
        if (next)
            next.forceActiveFocus(Qt.TabFocusReason)
    }

    Flickable {
        id: flick
        KeepFocusInView { flickable: flick }
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        readonly property real sidePad: screen.compact ? 16 : 24
        readonly property real topPad: screen.compact ? 16 : 22
        readonly property real bottomPad: screen.compact ? 28 : 32
        contentWidth: width
        contentHeight: column.height + topPad + bottomPad

        Column {
            id: column
            width: Math.min(flick.width - 2 * flick.sidePad, 900)
            x: (flick.width - width) / 2
            y: flick.topPad

            InfoText {
                heading: true
                width: parent.width
                text: PersianFormat.text(games.title)
                horizontalAlignment: Text.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 23
                font.weight: Font.DemiBold
                font.letterSpacing: -0.4
                lineHeight: 1.4
                color: Theme.text
            }
            InfoText {
                width: parent.width
                text: PersianFormat.text(games.subtitle)
                horizontalAlignment: Text.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 13
                lineHeight: 1.75
                color: Theme.textSecondary
            }
            Item { width: 1; height: 16 }
            SearchField {
                id: search
                width: parent.width
                hint: games.searchHint
            }

            // Empty catalogue, or a search without result.
            Column {
                id: message
                readonly property bool isEmpty: games.body === GamesPageModel.Empty
                visible: isEmpty || games.body === GamesPageModel.NoResult
                width: parent.width
                topPadding: 56
                spacing: 8
                Icon {
                    visible: message.isEmpty
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "cloud_off"
                    size: 44
                    color: Theme.textSecondary
                }
                InfoText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: PersianFormat.text(message.isEmpty ? games.emptyTitle : games.noResultTitle)
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                InfoText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: PersianFormat.text(message.isEmpty ? games.emptyText : games.noResultText)
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    lineHeight: 1.75
                    color: Theme.textSecondary
                }
            }

            Repeater {
                model: games.sections
                delegate: Column {
                    id: section
                    required property var modelData
                    required property int index
                    width: column.width
                    SectionTitle {
                        width: parent.width
                        text: section.modelData.title
                        gapAbove: section.index === 0 ? 22 : 30
                    }
                    Grid {
                        id: grid
                        // Full width, so a short last row starts at the start edge.
                        width: section.width
                        columns: games.columns
                        columnSpacing: 14
                        rowSpacing: 14
                        readonly property real tileWidth: (section.width - (columns - 1) * columnSpacing) / columns
                        Repeater {
                            model: section.modelData.games
                            delegate: GameTile {
                                id: gameTile
                                required property var modelData
                                width: grid.tileWidth
                                height: 168
                                game: modelData
                                selected: modelData.id === screen.selectedGameId
                                onClicked: screen.gameSelected(modelData.id)
                                onArrowPressed: (dx, dy) => screen.moveFocus(gameTile, dx, dy)
                                Component.onCompleted: screen.tiles = screen.tiles.concat([gameTile])
                                Component.onDestruction: screen.tiles = screen.tiles.filter((t) => t !== gameTile)
                            }
                        }
                    }
                }
            }
        }
    }
}
