import QtQuick
import QtQuick.Controls.Basic
import Velmora

// One message: the user's on the start side in a mint-tinted bubble, support's on the end
// side in a neutral one; an image as a thumbnail; the meta line under it.
Item {
    id: message
    property var row: ({})
    signal imageOpened(string url)

    readonly property bool mine: row.mine === true
    readonly property bool hasImage: (row.imageUrl || "").length > 0
    // Narrow windows keep some room on the other side, so the two sides stay apart.
    readonly property real maxBubble: Math.min(420, width * 0.86)
    readonly property real pad: 14

    implicitHeight: bubble.height + 6 + meta.implicitHeight
    // Read as one message: who wrote it, what it says, when, and whether support saw it.
    Accessible.role: Accessible.StaticText
    Accessible.name: [message.mine ? "" : (message.row.author || ""),
                      message.hasImage ? "تصویر" : (message.row.body || ""),
                      message.row.time || "",
                      message.mine ? (message.row.seen ? SupportTexts.seen : SupportTexts.sent) : ""]
                     .filter((t) => t.length > 0).join("، ")
    Accessible.ignored: !visible

    // Sits at the start edge: away from x 0 when the layout is mirrored.
    Item { id: startProbe; anchors.left: parent.left; width: 0; height: 0 }

    Item {
        id: bubble
        anchors.left: message.mine ? parent.left : undefined
        anchors.right: message.mine ? undefined : parent.right
        width: message.hasImage ? Math.min(message.maxBubble, thumb.shownWidth + 2 * 6)
                                : Math.min(message.maxBubble, body.implicitWidth + 2 * message.pad)
        height: message.hasImage ? thumb.shownHeight + 2 * 6 : body.implicitHeight + 2 * 10

        BubbleShape {
            anchors.fill: parent
            mine: message.mine
            rtl: startProbe.x > 0
            fill: message.mine ? Theme.withAlpha(Theme.accent, 0.12) : Qt.rgba(1, 1, 1, 0.06)
            stroke: message.mine ? Theme.withAlpha(Theme.accent, 0.28) : Theme.hairline
        }
        Text {
            id: body
            visible: !message.hasImage
            x: message.pad
            y: 10
            width: Math.min(implicitWidth, message.maxBubble - 2 * message.pad)
            text: PersianFormat.text(message.row.body || "")
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            lineHeight: 1.45
            color: Theme.text
        }
        Item {
            id: thumb
            visible: message.hasImage
            activeFocusOnTab: visible
            Accessible.role: Accessible.Button
            Accessible.name: "نمایش تصویر"
            Accessible.ignored: !visible
            Accessible.onPressAction: if (thumb.ready) message.imageOpened(message.row.imageUrl)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                    event.accepted = true
                    if (thumb.ready) message.imageOpened(message.row.imageUrl)
                }
            }
            FocusRing { targetRadius: 8 }
            x: 6
            y: 6
            readonly property bool ready: picture.status === Image.Ready
            readonly property real fit: ready ? Math.min(1, (message.maxBubble - 12) / picture.implicitWidth,
                                                         340 / picture.implicitHeight) : 1
            readonly property real shownWidth: ready ? picture.implicitWidth * fit : 220
            readonly property real shownHeight: ready ? picture.implicitHeight * fit : 150
            width: shownWidth
            height: shownHeight
            Image {
                id: picture
                anchors.fill: parent
                source: message.hasImage ? message.row.imageUrl : ""
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
            BusyIndicator {
                Accessible.ignored: !visible
                anchors.centerIn: parent
                width: 26; height: 26
                visible: picture.status === Image.Loading
                running: visible && WindowActivity.active
                palette.dark: Theme.accent
            }
            Icon {
                anchors.centerIn: parent
                visible: picture.status === Image.Error
                name: "broken_image"
                size: 34
                color: Theme.textSecondary
            }
            MouseArea {
                anchors.fill: parent
                enabled: thumb.ready
                cursorShape: thumb.ready ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: message.imageOpened(message.row.imageUrl)
            }
        }
    }

    Row {
        id: meta
        anchors.top: bubble.bottom
        anchors.topMargin: 6
        anchors.left: message.mine ? parent.left : undefined
        anchors.right: message.mine ? undefined : parent.right
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: 4
        Text {
            visible: !message.mine
            text: PersianFormat.text((message.row.author || "") + SupportTexts.metaSeparator)
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
        }
        Text {
            text: PersianFormat.text(message.row.time || "")
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
        }
        Icon {
            visible: message.mine
            anchors.verticalCenter: parent.verticalCenter
            name: message.row.seen ? "done_all" : "done"
            size: 14
            color: message.row.seen ? Theme.accent : Theme.textSecondary
        }
        Text {
            visible: message.mine
            text: PersianFormat.text(message.row.seen ? SupportTexts.seen : SupportTexts.sent)
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: message.row.seen ? Theme.accent : Theme.textSecondary
        }
    }
}
