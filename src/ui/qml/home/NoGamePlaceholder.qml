import QtQuick
import Velmora

// The home page before a game is chosen: where to pick one.
Column {
    id: placeholder
    property string title
    property string hint
    property var announcements: []
    signal dismissed(string id)
    signal gamesRequested()

    spacing: 18

    AnnouncementList {
        width: parent.width
        visible: placeholder.announcements.length > 0
        announcements: placeholder.announcements
        onDismissed: (id) => placeholder.dismissed(id)
    }
    Item { width: 1; height: 40 }
    Rectangle {
        width: 84
        height: 84
        radius: 26
        anchors.horizontalCenter: parent.horizontalCenter
        color: Theme.withAlpha(Theme.accent, 0.10)
        border.color: Theme.withAlpha(Theme.accent, 0.25)
        Icon {
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "انتخاب بازی"
        Accessible.onPressAction: placeholder.gamesRequested()
        Accessible.ignored: !visible
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                placeholder.gamesRequested()
            }
        }
        FocusRing { targetRadius: 26 }
            anchors.centerIn: parent
            name: "sports_esports"
            size: 42
            color: Theme.accent
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: placeholder.gamesRequested()
        }
    }
    InfoText {
        heading: true
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: PersianFormat.text(placeholder.title)
        font.family: Theme.fontFamily
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: Theme.text
    }
    InfoText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: PersianFormat.text(placeholder.hint)
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.textSecondary
    }
}
