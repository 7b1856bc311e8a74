import QtQuick
import QtQuick.Controls.Basic
import Velmora

// The user's conversations with the button that starts a new one.
Column {
    id: face
    property SupportPanel panel
    property bool compact: false
    spacing: 14
    // Where the focus goes when the list opens: the first conversation, else the button.
    function focusFirst() {
        const first = tickets.itemAt(0)
        if (first && first.visible)
            first.forceActiveFocus(Qt.TabFocusReason)
        else if (mainButton.visible)
            mainButton.forceActiveFocus(Qt.TabFocusReason)
    }

    Item { width: 1; height: 4 }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 56; height: 56; radius: 18
        color: Theme.withAlpha(Theme.accent, 0.10)
        border.width: 1
        border.color: Theme.withAlpha(Theme.accent, 0.25)
        Icon {
            anchors.centerIn: parent
            name: "chat_bubble"
            filled: true
            size: 26
            color: Theme.accent
        }
    }
    Column {
        width: parent.width
        spacing: 2
        InfoText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: PersianFormat.text(SupportTexts.listTitle)
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.text
        }
        InfoText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: PersianFormat.text(SupportTexts.listSubtitle)
            font.family: Theme.fontFamily
            font.pixelSize: 13
            lineHeight: 1.75
            color: Theme.textSecondary
        }
    }

    // The last load failed.
    Column {
        width: parent.width
        visible: face.panel.listError.length > 0
        spacing: 6
        InfoText {
            Accessible.role: Accessible.AlertMessage
            Accessible.ignored: !visible
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: PersianFormat.text(face.panel.listError)
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.danger
        }
        TextButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: SupportTexts.retry
            iconName: "refresh"
            onClicked: face.panel.reloadList()
        }
    }

    // The first answer has not come yet.
    BusyIndicator {
        Accessible.ignored: !visible
        anchors.horizontalCenter: parent.horizontalCenter
        visible: face.panel.listError.length === 0 && !face.panel.listLoaded
        running: visible && WindowActivity.active
        width: 28; height: 28
        palette.dark: Theme.accent
    }

    Column {
        width: parent.width
        visible: face.panel.listError.length === 0 && face.panel.listLoaded
        spacing: 14
        Column {
            width: parent.width
            spacing: 8
            visible: face.panel.ticketRows.length > 0
            Repeater {
                id: tickets
                model: face.panel.ticketRows
                delegate: TicketRow {
                    required property var modelData
                    width: parent.width
                    row: modelData
                    onClicked: face.panel.openTicket(modelData.id)
                }
            }
        }
        PrimaryButton {
            id: mainButton
            width: parent.width
            compact: face.compact
            iconName: "send"
            text: face.panel.mainButtonText
            onClicked: face.panel.openForm()
        }
    }
}
