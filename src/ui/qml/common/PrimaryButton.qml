import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The main action of a screen: mint gradient when enabled, a ring while busy.
Item {
    id: root
    property string text
    property bool busy: false
    property bool compact: false
    property string iconName
    signal clicked()

    implicitWidth: 320
    implicitHeight: compact ? 44 : 52
    opacity: 1
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: root.text
    Accessible.description: root.busy ? "در حال انجام" : (root.enabled ? "" : "غیرفعال")
    Accessible.ignored: !visible
    Accessible.onPressAction: if (root.active) root.clicked()

    readonly property bool active: enabled && !busy
    readonly property bool hovered: mouse.containsMouse

    // Hover glow: soft rings below the face, offset 6 px down (no shader, so it also
    // draws with the software renderer).
    Item {
        anchors.fill: face
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        opacity: root.active && root.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 140 } }
        Repeater {
            model: 6
            Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -(index + 1) * 2.2
                radius: face.radius + (index + 1) * 2.2
                color: Theme.withAlpha(Theme.accent, 0.22 / 6)
            }
        }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: root.compact ? 14 : 18
        color: Qt.rgba(1, 1, 1, 0.08)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            opacity: root.enabled ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 140 } }
            gradient: Gradient {
                GradientStop { position: 0.0; color: Theme.accentLight }
                GradientStop { position: 1.0; color: Theme.accentDeep }
            }
        }
        Row {
            anchors.centerIn: parent
            visible: !root.busy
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
                color: root.enabled ? Theme.textOnAccent : Theme.textSecondary
                Behavior on color { ColorAnimation { duration: 140 } }
            }
        }
        BusyIndicator {
            Accessible.ignored: !visible
            anchors.centerIn: parent
            width: 20; height: 20
            running: visible && root.busy && WindowActivity.active
            visible: root.busy
            palette.dark: Theme.textOnAccent
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.active) root.clicked()
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            if (root.active) root.clicked()
        }
    }
    FocusRing { targetRadius: face.radius }
}
