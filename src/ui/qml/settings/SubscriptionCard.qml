import QtQuick
import Velmora

// The subscription: plan, end date, badge, the share left, days left and renewal; or one
// line saying why there is no plan to show.
Card {
    id: card
    required property AccountSection account
    readonly property bool plan: account.cardState === "plan"
    readonly property color stateColor: account.active ? Theme.accent : Theme.warning

    tint: plan ? stateColor : (account.cardState === "error" ? "transparent" : "transparent")
    border.color: plan ? Theme.withAlpha(stateColor, 0.30)
                       : (account.cardState === "error" ? Theme.withAlpha(Theme.warning, 0.30) : Theme.hairline)
    implicitHeight: (plan ? planColumn.implicitHeight : lineRow.implicitHeight) + 36
    height: implicitHeight

    // Without a plan: an icon and one line, with a retry after an error.
    Item {
        id: lineRow
        visible: !card.plan
        x: 18
        y: 18
        width: card.width - 36
        implicitHeight: Math.max(40, retry.visible ? retry.implicitHeight : 0, line.implicitHeight)
        height: implicitHeight
        Icon {
            id: lineIcon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: card.account.cardState === "error" ? "wifi_off"
                : card.account.cardState === "loading" ? "cloud_sync" : "card_membership"
            color: card.account.cardState === "error" ? Theme.warning : Theme.textEmphasis
            size: 24
        }
        InfoText {
            id: line
            anchors.left: lineIcon.right
            anchors.leftMargin: 12
            anchors.right: retry.visible ? retry.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: PersianFormat.text(card.account.cardState === "error" ? card.account.errorText
                : card.account.cardState === "loading" ? "در حال گرفتن اطلاعات حساب…"
                : "برای این شماره اشتراکی ثبت نشده.")
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.text
        }
        TextButton {
            id: retry
            visible: card.account.cardState === "error"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconName: "refresh"
            text: "دوباره"
            onClicked: card.account.refresh()
        }
    }

    Column {
        id: planColumn
        visible: card.plan
        x: 18
        y: 18
        width: card.width - 36
        spacing: 14

        Item {
            width: parent.width
            height: Math.max(titles.implicitHeight, badge.height)
            Column {
                id: titles
                anchors.left: parent.left
                anchors.right: badge.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                InfoText {
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    text: PersianFormat.text(card.account.planTitle)
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                InfoText {
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: PersianFormat.text(card.account.untilText)
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.textSecondary
                }
            }
            Rectangle {
                id: badge
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 26
                width: badgeText.implicitWidth + 24
                radius: height / 2
                color: Theme.withAlpha(card.stateColor, 0.14)
                border.width: 1
                border.color: Theme.withAlpha(card.stateColor, 0.35)
                InfoText {
                    id: badgeText
                    anchors.centerIn: parent
                    text: PersianFormat.text(card.account.active ? "فعال" : "تمام شده")
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: card.stateColor
                }
            }
        }

        Rectangle {
            visible: card.account.hasProgress
            width: parent.width
            height: 8
            radius: 4
            color: Theme.withAlpha("#FFFFFF", 0.07)
            Rectangle {
                // The filled part starts at the reading start of the line.
                anchors.left: parent.left
                height: parent.height
                radius: 4
                width: parent.width * card.account.progress
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: Theme.accent }
                    GradientStop { position: 1.0; color: Theme.info }
                }
            }
        }

        InfoText {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.StyledText
            text: card.account.active
                  ? "<font color=\"#FAFAFA\"><b>" + card.account.daysLeftText + "</b></font> روز باقیمانده"
                  : "اشتراک این حساب تمام شده است."
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.textSecondary
        }

        PrimaryButton {
            visible: card.account.canRenew
            width: parent.width
            iconName: "send"
            text: "تمدید از ربات تلگرام"
            onClicked: card.account.openRenewal()
        }
    }
}
