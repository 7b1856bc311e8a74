import QtQuick
import Velmora

// The sign-in screens: a 56 px top bar without the brand, then a column at most 420 px wide
// with the brand block and one card whose content switches between the two steps.
PageBackdrop {
    id: login
    glowColor: Theme.accent
    property alias model: loginModel

    LoginModel { id: loginModel }

    TopBar {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
    }

    Flickable {
        id: loginScroll
        KeepFocusInView { flickable: loginScroll }
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(420, login.width - 40)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(16, (parent.height - implicitHeight) / 2 - 20)
            spacing: 24

            BrandBlock {
                anchors.horizontalCenter: parent.horizontalCenter
                compact: loginModel.errorText.length > 0
            }

            Card {
                id: card
                width: parent.width
                height: content.implicitHeight + 56
                clip: true
                Behavior on height { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }

                Item {
                    id: content
                    x: 28
                    y: 28
                    width: card.width - 56
                    implicitHeight: loginModel.codeStep ? (codeLoader.item ? codeLoader.item.implicitHeight : 0)
                                                        : phoneStep.implicitHeight

                    PhoneStep {
                        id: phoneStep
                        width: parent.width
                        model: loginModel
                        opacity: loginModel.codeStep ? 0 : 1
                        visible: opacity > 0
                        y: loginModel.codeStep ? -12 : 0
                        Behavior on opacity { NumberAnimation { duration: 220 } }
                        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
                    }
                    Loader {
                        id: codeLoader
                        width: parent.width
                        active: loginModel.codeStep
                        opacity: loginModel.codeStep ? 1 : 0
                        visible: opacity > 0
                        y: loginModel.codeStep ? 0 : 12
                        Behavior on opacity { NumberAnimation { duration: 220 } }
                        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
                        sourceComponent: CodeStep { width: codeLoader.width; model: loginModel }
                    }
                }
            }
        }
    }
}
