import QtQuick
import QtQuick.Controls.Basic
import Velmora

// A one-line text box with a hint; mint border while focused, danger border on an error.
Rectangle {
    id: box
    property alias text: field.text
    property alias hint: field.placeholderText
    property alias maximumLength: field.maximumLength
    property bool invalid: false
    signal edited(string text)
    function focusInput() { field.forceActiveFocus(Qt.TabFocusReason) }

    implicitHeight: 50
    radius: 16
    color: Qt.rgba(1, 1, 1, 0.04)
    border.width: 1
    border.color: invalid ? Theme.withAlpha(Theme.danger, 0.6)
                          : field.activeFocus ? Theme.withAlpha(Theme.accent, 0.5) : Theme.hairline
    Behavior on border.color { ColorAnimation { duration: 140 } }

    TextField {
        id: field
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        background: null
        placeholderTextColor: Theme.textSecondary
        color: Theme.text
        selectionColor: Theme.withAlpha(Theme.accent, 0.2)
        selectedTextColor: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 14
        horizontalAlignment: TextInput.AlignLeft
        verticalAlignment: TextInput.AlignVCenter
        onTextEdited: box.edited(text)
        Accessible.name: box.hint
        Accessible.ignored: !visible
    }
}
