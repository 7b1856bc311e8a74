import QtQuick
import Velmora

// The shown announcements as a column of banners, one per announcement by its id.
Column {
    id: list
    property var announcements: []
    signal dismissed(string id)
    spacing: 10
    Repeater {
        model: list.announcements
        delegate: AnnouncementBanner {
            required property var modelData
            width: list.width
            announcement: modelData
            onDismissed: (id) => list.dismissed(id)
        }
    }
}
