import QtQuick
import QtQuick.Controls.Basic
import Velmora

// A text box of a given number of lines that scrolls inside; the model holds the text.
Rectangle {
    id: box
    property string text
    property string hint
    // What the box is for, as a screen reader names it; its hint unless told otherwise.
    property string label: hint
    property int lines: 3
    property bool invalid: false
    property bool readOnly: false
    property int maximumLength: -1
    signal edited(string text)

    function moveCursorToEnd() {
        area.cursorPosition = area.length
        area.forceActiveFocus()
    }

    implicitHeight: Math.ceil(lines * area.font.pixelSize * 1.75) + area.topPadding + area.bottomPadding + 8
    radius: 16
    color: Qt.rgba(1, 1, 1, 0.04)
    border.width: 1
    border.color: invalid ? Theme.withAlpha(Theme.danger, 0.6)
                          : area.activeFocus ? Theme.withAlpha(Theme.accent, 0.5) : Theme.hairline
    Behavior on border.color { ColorAnimation { duration: 140 } }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 4
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        TextArea.flickable: TextArea {
            id: area
            text: box.text
            readOnly: box.readOnly
            placeholderText: box.hint
            placeholderTextColor: Theme.textSecondary
            wrapMode: TextEdit.Wrap
            color: Theme.text
            selectionColor: Theme.withAlpha(Theme.accent, 0.2)
            selectedTextColor: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            horizontalAlignment: TextEdit.AlignLeft
            leftPadding: 10
            rightPadding: 10
            topPadding: 10
            bottomPadding: 10
            background: null
            Accessible.name: box.label
            Accessible.ignored: !visible
            // Tab and Shift+Tab move on, as in every other field, instead of typing a tab.
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    event.accepted = true
                    const next = area.nextItemInFocusChain(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
                    if (next)
                        next.forceActiveFocus(event.key === Qt.Key_Tab ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                }
            }
            onTextChanged: {
                // Typing stops at the limit.
                if (box.maximumLength >= 0 && length > box.maximumLength) {
                    remove(box.maximumLength, length)
                    return
                }
                if (text !== box.text)
                    box.edited(text)
            }
        }
    }
}
