import QtQuick
import Velmora

// A framed button for the second action beside a primary one.
Item {
    id: root
    property string text
    property string iconName
    property bool compact: false
    signal clicked()

    implicitWidth: row.implicitWidth + 36
    implicitHeight: compact ? 44 : 52
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: root.text
    Accessible.description: root.enabled ? "" : "غیرفعال"
    Accessible.ignored: !visible
    Accessible.onPressAction: if (root.enabled) root.clicked()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            if (root.enabled) root.clicked()
        }
    }
    FocusRing { targetRadius: root.compact ? 14 : 18 }

    Rectangle {
        anchors.fill: parent
        radius: root.compact ? 14 : 18
        color: root.enabled && mouse.containsMouse ? Theme.withAlpha(Theme.accent, 0.08) : Qt.rgba(1, 1, 1, 0.03)
        border.width: 1
        border.color: root.enabled ? Theme.withAlpha(Theme.accent, mouse.containsMouse ? 0.5 : 0.3) : Theme.hairline
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon {
            visible: root.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: root.iconName
            size: 19
            color: label.color
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: PersianFormat.text(root.text)
            font.family: Theme.fontFamily
            font.pixelSize: root.compact ? 14 : 15
            font.weight: Font.DemiBold
            color: root.enabled ? Theme.accent : Theme.withAlpha(Theme.textSecondary, 0.6)
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.enabled) root.clicked()
    }
}
