import QtQuick
import Velmora

// Two columns for wide windows (9 : 11): the orb on the left, the cards on the right;
// idle and connected arrangements cross-fade. Short windows get the 560-pixel layout and
// the page scrolls: scaling it down would shrink the captions below 11 px.
Item {
    id: layout
    property Item home
    property real availableHeight: 600

    readonly property bool connected: home.connected
    readonly property real designHeight: Math.max(availableHeight - announcements.height, 560)
    readonly property real columnsWidth: width
    readonly property real gap: 34
    readonly property real orbColumnWidth: (columnsWidth - gap) * 9 / 20
    readonly property real cardColumnWidth: (columnsWidth - gap) * 11 / 20

    height: announcements.height + (announcements.height > 0 ? 16 : 0) + designHeight

    // The control the keyboard focus belongs on in the current state: the orb, also once
    // connected (a second Enter must not land on "خاموش کن" and switch the connection off).
    function focusTarget() {
        return layout.connected ? liveOrb : idleOrb
    }

    AnnouncementList {
        id: announcements
        width: parent.width
        height: visible ? implicitHeight : 0
        visible: layout.home.catalogue && layout.home.catalogue.announcements.length > 0
        announcements: layout.home.catalogue ? layout.home.catalogue.announcements : []
        onDismissed: (id) => layout.home.catalogue.dismissAnnouncement(id)
    }

    Item {
        id: stage
        y: announcements.height + (announcements.height > 0 ? 16 : 0)
        width: layout.columnsWidth
        height: layout.designHeight

        // Idle: orb and status; game card, network card and sharing row.
        Item {
            id: idle
            anchors.fill: parent
            opacity: layout.connected ? 0 : 1
            visible: !layout.connected || opacity > 0
            Behavior on opacity { NumberAnimation { duration: 280; easing.type: Easing.InOutQuad } }

            Column {
                anchors.left: parent.left
                width: layout.cardColumnWidth
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                GamePanel {
                    width: parent.width
                    home: layout.home
                }
                NetworkCard {
                    width: parent.width
                    readonly property var m: layout.home.panel ? layout.home.panel.measurements : null
                    statusLine: m ? m.statusLine : ""
                    chip: m ? m.chip : ({})
                    linkRow: m ? m.linkRow : ({})
                    advice: m ? m.advice : ({})
                    preConnect: m ? m.preConnect : ({})
                    busy: m ? m.busy : false
                    onRefreshRequested: layout.home.panel.refresh(true)
                }
                SharingChip {
                    width: parent.width
                    sharing: layout.home.rules.sharing
                    onOpenRequested: layout.home.showConsole()
                }
            }
            Column {
                // The orb column sits on the left in both directions.
                anchors.right: parent.right
                width: layout.orbColumnWidth
                anchors.verticalCenter: parent.verticalCenter
                spacing: 22
                ConnectOrb {
                    id: idleOrb
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: layout.home.rules.wideOrbSize(layout.designHeight, false)
                    width: size
                    height: size
                    orbState: layout.home.orbState
                    latency: null
                    jitter: null
                    historyEmpty: true
                    tappable: layout.home.rules.orbTappable && !layout.connected
                    onTapped: layout.home.tapOrb()
                }
                StatusLine {
                    width: parent.width
                    title: layout.home.rules.statusTitle
                    hint: layout.home.rules.statusHint
                    tone: layout.home.rules.statusTone
                }
            }
        }

        // Connected: orb, title, timer and turn-off; the three cards, the chart, sharing.
        Item {
            id: live
            anchors.fill: parent
            opacity: layout.connected ? 1 : 0
            visible: layout.connected || opacity > 0
            Behavior on opacity { NumberAnimation { duration: 280; easing.type: Easing.InOutQuad } }

            Column {
                id: cards
                anchors.left: parent.left
                width: layout.cardColumnWidth
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                spacing: 14
                LiveCards {
                    id: liveCards
                    width: parent.width
                    latency: layout.home.panel ? layout.home.panel.latencyCard : ({})
                    jitter: layout.home.panel ? layout.home.panel.jitterCard : ({})
                    quality: layout.home.panel ? layout.home.panel.qualityCard : ({})
                }
                TunnelGainCard {
                    id: gainCard
                    width: parent.width
                    visible: !!layout.home.panel && !!layout.home.panel.gainCard.title
                    gain: layout.home.panel ? layout.home.panel.gainCard : ({})
                }
                LatencyChartCard {
                    width: parent.width
                    height: Math.max(140, cards.height - liveCards.height - sharing.height - 2 * cards.spacing
                                     - (gainCard.visible ? gainCard.height + cards.spacing : 0))
                    history: layout.home.panel ? layout.home.panel.history : []
                    expanded: true
                }
                SharingChip {
                    id: sharing
                    width: parent.width
                    sharing: layout.home.rules.sharing
                    onOpenRequested: layout.home.showConsole()
                }
            }
            Column {
                anchors.right: parent.right
                width: layout.orbColumnWidth
                anchors.verticalCenter: parent.verticalCenter
                spacing: 18
                ConnectOrb {
                    id: liveOrb
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: layout.home.rules.wideOrbSize(layout.designHeight, true)
                    width: size
                    height: size
                    orbState: layout.home.orbState
                    latency: layout.home.panel ? layout.home.panel.liveLatency : null
                    jitter: layout.home.panel ? layout.home.panel.liveJitter : null
                    historyEmpty: !layout.home.panel || layout.home.panel.history.length === 0
                    tappable: false
                }
                ConnectedSummary {
                    id: summary
                    width: parent.width
                    home: layout.home
                }
            }
        }
    }
}
