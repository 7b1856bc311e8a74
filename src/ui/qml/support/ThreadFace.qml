import QtQuick
import Velmora

// One conversation: its header, the messages, and the reply box or the closing note.
Column {
    id: face
    property SupportPanel panel
    property bool compact: false
    spacing: 14
    // Esc anywhere in the conversation goes back to the list.
    Keys.onEscapePressed: (event) => {
        event.accepted = true
        face.panel.back()
    }
    // Where the focus goes when the conversation opens: the reply box, or back when closed.
    function focusFirst() {
        if (composerBox.visible)
            composerBox.focusInput()
        else
            header.backButton.forceActiveFocus(Qt.TabFocusReason)
    }

    BackHeader {
        id: header
        width: parent.width
        title: face.panel.threadSubject
        status: face.panel.threadStatus
        onBackRequested: face.panel.back()
    }

    Column {
        width: parent.width
        spacing: 12
        Repeater {
            model: face.panel.messageRows
            delegate: MessageBubble {
                required property var modelData
                width: parent.width
                row: modelData
                onImageOpened: (url) => viewer.show(url)
            }
        }
    }

    InfoText {
        width: parent.width
        visible: face.panel.threadClosed
        topPadding: 6
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: PersianFormat.text(SupportTexts.closedNote)
        font.family: Theme.fontFamily
        font.pixelSize: 13
        lineHeight: 1.75
        color: Theme.textSecondary
    }

    ComposerBox {
        id: composerBox
        width: parent.width
        visible: !face.panel.threadClosed
        composer: face.panel.composer
        compact: face.compact
    }

    ImageViewer { id: viewer }
}
