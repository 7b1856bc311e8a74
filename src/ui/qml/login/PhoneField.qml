import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The phone field, left to right: the fixed "+۹۸", a thin divider and the number.
Rectangle {
    id: root
    required property LoginModel model
    signal submitted()
    property alias input: field

    implicitHeight: 56
    radius: 16
    color: Qt.rgba(1, 1, 1, 0.04)
    border.width: 1
    border.color: field.activeFocus ? Theme.withAlpha(Theme.accent, 0.5) : Theme.hairline
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Text {
        id: prefix
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        text: "+۹۸"
        font.family: Theme.fontFamily
        font.pixelSize: 17
        color: Theme.textEmphasis
    }
    Rectangle {
        id: divider
        anchors.left: prefix.right
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 1; height: 24
        color: Theme.hairlineHover
    }
    TextField {
        id: field
        anchors.left: divider.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        background: null
        focus: true
        placeholderText: "۹۱۲ ۳۴۵ ۶۷۸۹"
        placeholderTextColor: Theme.withAlpha(Theme.textSecondary, 0.7)
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 17
        font.letterSpacing: 1
        horizontalAlignment: TextInput.AlignLeft
        inputMethodHints: Qt.ImhDialableCharactersOnly
        // Named by what it asks for, not by its sample number.
        Accessible.name: "شماره موبایل"
        Accessible.ignored: !visible
        selectionColor: Theme.withAlpha(Theme.accent, 0.2)
        onTextEdited: {
            text = root.model.editPhone(text)
            cursorPosition = text.length
        }
        onAccepted: root.submitted()
        Connections {
            target: root.model
            function onChanged() {
                if (field.text !== root.model.phoneText) field.text = root.model.phoneText
            }
        }
        Component.onCompleted: {
            text = root.model.phoneText
            forceActiveFocus()
        }
    }
}
