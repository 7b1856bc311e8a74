import QtQuick
import QtQuick.Dialogs
import Velmora

// The reply box: the text, its error, send and image buttons, the image note and the
// button that pastes the connection log into the reply.
Column {
    id: box
    property ThreadComposer composer
    property bool compact: false
    spacing: 10
    function focusInput() { input.moveCursorToEnd() }

    AreaInput {
        id: input
        width: parent.width
        lines: 3
        hint: SupportTexts.replyHint
        maximumLength: box.composer.textLimit
        text: box.composer.text
        invalid: box.composer.error.length > 0
        onEdited: (text) => box.composer.text = text
    }
    Connections {
        target: box.composer
        function onTextReplaced() { input.moveCursorToEnd() }
    }
    FieldError { text: box.composer.error }
    Row {
        id: buttons
        width: parent.width
        spacing: 10
        PrimaryButton {
            width: buttons.width - imageButton.width - buttons.spacing
            compact: true
            iconName: "send"
            text: SupportTexts.send
            busy: box.composer.sending
            enabled: !box.composer.sending
            onClicked: box.composer.send()
        }
        SecondaryButton {
            id: imageButton
            width: Math.max(implicitWidth, 120)
            compact: true
            iconName: "image"
            text: SupportTexts.image
            enabled: !box.composer.sending
            onClicked: picker.open()
        }
    }
    InfoText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        // Starts with Latin letters: a right-to-left mark keeps the line right to left.
        text: PersianFormat.text(SupportTexts.imageNote)
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.textSecondary
    }
    TextButton {
        anchors.horizontalCenter: parent.horizontalCenter
        iconName: "description"
        text: SupportTexts.attachLog
        enabled: !box.composer.sending
        onClicked: box.composer.attachLog()
    }

    FileDialog {
        id: picker
        title: SupportTexts.image
        fileMode: FileDialog.OpenFile
        nameFilters: box.composer.imageFilters
        onAccepted: box.composer.sendImage(selectedFile)
    }
}
