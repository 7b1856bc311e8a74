import QtQuick
import Velmora

// One scrolling column for narrow windows: game, orb, then what the state calls for.
Item {
    id: layout
    property Item home
    property real minimumHeight: 0
    implicitHeight: Math.max(column.implicitHeight, minimumHeight)

    readonly property int orbState: home.orbState

    // The control the keyboard focus belongs on: the orb in every state, so a second Enter
    // after connecting does not land on "خاموش کن".
    function focusTarget() {
        return orb
    }

    Column {
        id: column
        width: parent.width
        spacing: 18

        AnnouncementList {
            width: parent.width
            visible: layout.home.catalogue && layout.home.catalogue.announcements.length > 0
            announcements: layout.home.catalogue ? layout.home.catalogue.announcements : []
            onDismissed: (id) => layout.home.catalogue.dismissAnnouncement(id)
        }
        GamePanel {
            width: parent.width
            visible: !layout.home.connected
            home: layout.home
        }
        ConnectOrb {
            id: orb
            anchors.horizontalCenter: parent.horizontalCenter
            size: layout.home.rules.compactOrbSize(layout.home.width)
            width: size
            height: size
            orbState: layout.orbState
            latency: layout.home.panel ? layout.home.panel.liveLatency : null
            jitter: layout.home.panel ? layout.home.panel.liveJitter : null
            historyEmpty: !layout.home.panel || layout.home.panel.history.length === 0
            tappable: layout.home.rules.orbTappable
            onTapped: layout.home.tapOrb()
        }
        // The part under the orb; changes cross-fade and the height follows smoothly.
        Item {
            id: section
            width: parent.width
            height: sectionContent.implicitHeight
            Behavior on height { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }

            Column {
                id: sectionContent
                width: parent.width
                spacing: 14
                StatusLine {
                    width: parent.width
                    visible: layout.orbState !== 2
                    title: layout.home.rules.statusTitle
                    hint: layout.home.rules.statusHint
                    tone: layout.home.rules.statusTone
                }
                NetworkCard {
                    width: parent.width
                    visible: layout.orbState === 0
                    readonly property var m: layout.home.panel ? layout.home.panel.measurements : null
                    statusLine: m ? m.statusLine : ""
                    chip: m ? m.chip : ({})
                    linkRow: m ? m.linkRow : ({})
                    advice: m ? m.advice : ({})
                    preConnect: m ? m.preConnect : ({})
                    busy: m ? m.busy : false
                    onRefreshRequested: layout.home.panel.refresh(true)
                }
                ConnectedSummary {
                    width: parent.width
                    visible: layout.orbState === 2
                    home: layout.home
                    showButton: false
                }
                LiveCards {
                    width: parent.width
                    visible: layout.orbState === 2
                    latency: layout.home.panel ? layout.home.panel.latencyCard : ({})
                    jitter: layout.home.panel ? layout.home.panel.jitterCard : ({})
                    quality: layout.home.panel ? layout.home.panel.qualityCard : ({})
                }
                TunnelGainCard {
                    width: parent.width
                    visible: layout.orbState === 2 && !!layout.home.panel && !!layout.home.panel.gainCard.title
                    gain: layout.home.panel ? layout.home.panel.gainCard : ({})
                }
                LatencyChartCard {
                    width: parent.width
                    visible: layout.orbState === 2 && layout.home.panel && layout.home.panel.history.length >= 2
                    history: layout.home.panel ? layout.home.panel.history : []
                    expanded: false
                }
                SharingChip {
                    width: parent.width
                    visible: layout.orbState === 0 || layout.orbState === 2
                    sharing: layout.home.rules.sharing
                    onOpenRequested: layout.home.showConsole()
                }
                TurnOffButton {
                    id: turnOff
                    visible: layout.orbState === 2
                    home: layout.home
                }
            }
            SequentialAnimation {
                id: fade
                NumberAnimation { target: sectionContent; property: "opacity"; to: 0; duration: 140 }
                NumberAnimation { target: sectionContent; property: "opacity"; to: 1; duration: 140 }
            }
        }
    }
    onOrbStateChanged: fade.restart()
}
