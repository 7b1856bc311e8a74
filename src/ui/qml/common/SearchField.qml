import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The search box: icon, hint, and a clear control while it holds text.
Rectangle {
    id: root
    property alias text: input.text
    property string hint
    signal edited(string text)
    function focusInput() { input.forceActiveFocus(Qt.TabFocusReason) }
    // The clear control hides once the text is gone: the focus goes back to the field
    // instead of staying on a control nobody sees.
    function clearText() {
        input.clear()
        root.edited("")
        input.forceActiveFocus(Qt.TabFocusReason)
    }

    implicitHeight: 50
    implicitWidth: 360
    radius: 18
    color: Qt.rgba(1, 1, 1, 0.04)
    border.width: 1
    border.color: input.activeFocus ? Theme.withAlpha(Theme.accent, 0.5) : Theme.hairline
    Behavior on border.color { ColorAnimation { duration: 140 } }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: parent.radius + 3
        color: "transparent"
        border.width: 3
        border.color: Theme.withAlpha(Theme.accent, 0.08)
        visible: input.activeFocus
    }
    Icon {
        id: searchIcon
        name: "search"
        size: 20
        color: Theme.textSecondary
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
    }
    TextField {
        id: input
        anchors.left: searchIcon.right
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.rightMargin: 12
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        background: null
        placeholderText: root.hint
        placeholderTextColor: Theme.textSecondary
        color: Theme.text
        selectionColor: Theme.withAlpha(Theme.accent, 0.2)
        selectedTextColor: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
        horizontalAlignment: TextInput.AlignLeft
        onTextEdited: root.edited(text)
        Accessible.name: root.hint
        Accessible.ignored: !visible
        Accessible.searchEdit: true
    }
    Icon {
        id: clear
        name: "close"
        activeFocusOnTab: visible
        Accessible.role: Accessible.Button
        Accessible.name: "پاک کردن جستجو"
        Accessible.ignored: !visible
        Accessible.onPressAction: root.clearText()
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                root.clearText()
            }
        }
        FocusRing { targetRadius: 9; gap: 5 }
        size: 18
        visible: input.text.length > 0
        color: clearMouse.containsMouse ? Theme.text : Theme.textSecondary
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        MouseArea {
            id: clearMouse
            anchors.fill: parent
            anchors.margins: -6
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.clearText()
        }
    }
}
