import QtQuick
import Velmora

// Second step: the five-digit code, verification and the resend countdown.
Column {
    id: step
    required property LoginModel model
    spacing: 14

    InfoText {
        heading: true
        width: parent.width
        text: "کد رو وارد کن"
        font.family: Theme.fontFamily
        font.pixelSize: 23
        font.weight: Font.DemiBold
        color: Theme.text
    }
    InfoText {
        width: parent.width
        spokenText: step.model.codeSentSpoken
        textFormat: Text.StyledText
        text: step.model.codeSentLine
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 13
        lineHeight: 1.75
        color: Theme.textSecondary
    }
    LinkButton {
        anchors.left: parent.left // the start edge once mirrored
        text: "تغییر شماره"
        onClicked: step.model.changeNumber()
    }
    CodeBoxRow {
        width: parent.width
        model: step.model
    }
    ErrorBox {
        width: parent.width
        visible: step.model.errorText.length > 0
        text: step.model.errorText
    }
    PrimaryButton {
        width: parent.width
        text: "تأیید و ورود"
        enabled: step.model.codeComplete
        busy: step.model.busy
        onClicked: step.model.verify()
    }
    Item {
        width: parent.width
        height: 24
        InfoText {
            anchors.centerIn: parent
            visible: step.model.remainingSeconds > 0
            text: PersianFormat.text(step.model.resendText)
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.textSecondary
        }
        LinkButton {
            anchors.centerIn: parent
            visible: step.model.remainingSeconds <= 0
            text: step.model.resendText
            onClicked: step.model.resend()
        }
    }
}
