import QtQuick
import Velmora

// First step: the number that asks for a code.
Column {
    id: step
    required property LoginModel model
    spacing: 14

    InfoText {
        heading: true
        width: parent.width
        text: "خوش اومدی"
        font.family: Theme.fontFamily
        font.pixelSize: 23
        font.weight: Font.DemiBold
        color: Theme.text
    }
    InfoText {
        width: parent.width
        text: "شماره موبایلت رو بزن، یک کد برات میفرستیم"
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 13
        lineHeight: 1.75
        color: Theme.textSecondary
    }
    PhoneField {
        width: parent.width
        model: step.model
        onSubmitted: step.model.requestCode()
    }
    ErrorBox {
        width: parent.width
        visible: step.model.errorText.length > 0
        text: step.model.errorText
    }
    PrimaryButton {
        width: parent.width
        text: "ادامه"
        enabled: step.model.phoneValid
        busy: step.model.busy
        onClicked: step.model.requestCode()
    }
    InfoText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        spokenText: "با ادامه دادن، قوانین و حریم خصوصی رو میپذیری"
        textFormat: Text.StyledText
        text: "با ادامه دادن، <font color=\"#ADADB8\">قوانین</font> و <font color=\"#ADADB8\">حریم خصوصی</font> رو میپذیری"
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.textSecondary
    }
}
