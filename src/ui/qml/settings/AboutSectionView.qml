import QtQuick
import Velmora

// The product, the running version, the system, the manual update check and the
// product's channels.
Column {
    id: section
    spacing: 16

    AboutPage {
        id: about
        Component.onCompleted: start()
        onUpdateAvailable: (release) => updateDialog.openFor(release)
    }

    Column {
        width: parent.width
        spacing: 4
        InfoText {
            heading: true
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: PersianFormat.text("درباره Velmora")
            font.family: Theme.fontFamily
            font.pixelSize: 21
            font.weight: Font.DemiBold
            color: Theme.text
        }
        InfoText {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: "بازی روان، بدون دردسر"
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.textSecondary
        }
    }

    Card {
        width: parent.width
        height: 92
        Image {
            id: mark
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/assets/brand/emblem.png"
            height: 56
            width: 56
            smooth: true
            mipmap: true
        }
        Column {
            anchors.left: mark.right
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            InfoText {
                text: PersianFormat.text("Velmora")
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: Theme.text
            }
            InfoText {
                text: PersianFormat.text("نسخه " + about.versionText)
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.textSecondary
            }
        }
    }

    Column {
        width: parent.width
        SectionTitle {
            width: parent.width
            gapAbove: 4
            text: "اطلاعات فنی"
        }
        Card {
            width: parent.width
            height: rows.implicitHeight + 8
            Column {
                id: rows
                x: 4
                y: 4
                width: parent.width - 8
                InfoRow {
                    width: parent.width
                    label: "نسخه برنامه"
                    value: about.versionText
                }
                Rectangle { width: parent.width; height: 1; color: Theme.hairline }
                InfoRow {
                    width: parent.width
                    label: about.systemLabel
                    value: about.windowsText
                }
                Rectangle { width: parent.width; height: 1; color: Theme.hairline }
                InfoRow {
                    width: parent.width
                    action: true
                    busy: about.checking
                    iconName: "refresh"
                    label: "بررسی بهروزرسانی"
                    value: about.checkText
                    onClicked: about.checkForUpdate()
                }
            }
        }
    }

    Column {
        width: parent.width
        visible: about.links.length > 0
        SectionTitle {
            width: parent.width
            gapAbove: 4
            text: "ما را دنبال کن"
        }
        Flow {
            width: parent.width
            spacing: 10
            Repeater {
                model: about.links
                delegate: Card {
                    id: linkCard
                    required property var modelData
                    width: linkRow.implicitWidth + 32
                    height: 44
                    radius: 14
                    hovered: linkMouse.containsMouse
                    // The card is the button: it takes the focus and shows the ring around
                    // itself, at its own size.
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.ignored: !visible
                    Accessible.name: linkCard.modelData.label
                    Accessible.onPressAction: about.openLink(linkCard.modelData.url, linkCard.modelData.label)
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                            event.accepted = true
                            about.openLink(linkCard.modelData.url, linkCard.modelData.label)
                        }
                    }
                    FocusRing { targetRadius: 14 }
                    Row {
                        id: linkRow
                        anchors.centerIn: parent
                        spacing: 8
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: linkCard.modelData.icon
                            size: 19
                            color: Theme.accent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: PersianFormat.text(linkCard.modelData.label)
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            color: Theme.text
                        }
                    }
                    MouseArea {
                        id: linkMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: about.openLink(linkCard.modelData.url, linkCard.modelData.label)
                    }
                }
            }
        }
    }

    UpdateDialog {
        id: updateDialog
        onDownloadRequested: (url) => about.openLink(url, "صفحهی دانلود")
    }
}
