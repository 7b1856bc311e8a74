import QtQuick
import QtQuick.Controls.Basic
import Velmora

// A mint label (and optional icon); when disabled it greys out and explains why on hover.
Item {
    id: root
    property string text
    property string iconName
    property string disabledReason
    signal clicked()

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 36
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: root.text
    // A disabled button says why, as its tooltip does.
    Accessible.description: root.enabled ? "" : (root.disabledReason.length > 0 ? "غیرفعال، " + root.disabledReason : "غیرفعال")
    Accessible.ignored: !visible
    Accessible.onPressAction: if (root.enabled) root.clicked()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            if (root.enabled) root.clicked()
        }
    }
    FocusRing { targetRadius: 10; gap: 1 }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.withAlpha(Theme.accent, 0.10)
        opacity: root.enabled && mouse.containsMouse ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Icon {
            visible: root.iconName.length > 0
            name: root.iconName
            size: 18
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: PersianFormat.text(root.text)
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            color: root.enabled ? (mouse.containsMouse ? Theme.accentLight : Theme.accent)
                                : Theme.withAlpha(Theme.textSecondary, 0.45)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // Stays enabled while the button is disabled, so the pointer and tooltip still work.
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: true
        hoverEnabled: true
        cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ForbiddenCursor
        onClicked: if (root.enabled) root.clicked()
    }
    ToolTip.visible: !root.enabled && root.disabledReason.length > 0 && mouse.containsMouse
    ToolTip.text: root.disabledReason
}
