import QtQuick
import Velmora

// The form for a new conversation: subject, what happened, and the send button.
Column {
    id: face
    property NewTicketForm form
    property bool compact: false
    signal backRequested()
    spacing: 10
    function focusFirst() { subject.focusInput() }

    BackHeader {
        width: parent.width
        title: SupportTexts.newTicketTitle
        onBackRequested: face.backRequested()
    }
    Item { width: 1; height: 2 }
    LineInput {
        id: subject
        width: parent.width
        hint: SupportTexts.subjectHint
        maximumLength: face.form.subjectLimit
        text: face.form.subject
        invalid: face.form.subjectError.length > 0
        onEdited: (text) => face.form.subject = text
    }
    FieldError { text: face.form.subjectError }
    AreaInput {
        width: parent.width
        lines: 5
        maximumLength: face.form.bodyLimit
        hint: SupportTexts.bodyHint
        text: face.form.body
        invalid: face.form.bodyError.length > 0
        onEdited: (text) => face.form.body = text
    }
    FieldError { text: face.form.bodyError }
    FieldError { text: face.form.formError }
    Item { width: 1; height: 2 }
    PrimaryButton {
        width: parent.width
        compact: face.compact
        iconName: "send"
        text: SupportTexts.send
        busy: face.form.sending
        enabled: !face.form.sending
        onClicked: face.form.send()
    }
}
