import QtQuick
import QtQuick.Controls.Basic
import Velmora

// A face's header: the back button, the title (at most two lines) and an optional chip.
Item {
    id: header
    property string title
    property var status: null
    signal backRequested()

    implicitHeight: Math.max(40, titleLabel.implicitHeight)

    Item {
        id: back
        width: 40; height: 40
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.ignored: !visible
        Accessible.name: SupportTexts.back
        Accessible.onPressAction: header.backRequested()
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                header.backRequested()
            }
        }
        FocusRing { targetRadius: 12 }
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: backMouse.containsMouse ? Theme.withAlpha("#FFFFFF", 0.06) : "transparent"
        }
        Icon {
            anchors.centerIn: parent
            // Back points toward the start of the line: right in Persian.
            name: "arrow_forward"
            size: 22
            color: Theme.textEmphasis
        }
        MouseArea {
            id: backMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: header.backRequested()
        }
        ToolTip.visible: backMouse.containsMouse
        ToolTip.text: SupportTexts.back
        ToolTip.delay: 500
    }
    property alias backButton: back
    InfoText {
        id: titleLabel
        heading: true
        anchors.left: back.right
        anchors.leftMargin: 8
        anchors.right: chip.visible ? chip.left : parent.right
        anchors.rightMargin: chip.visible ? 10 : 0
        anchors.verticalCenter: parent.verticalCenter
        text: PersianFormat.text(header.title)
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 17
        font.weight: Font.DemiBold
        color: Theme.text
    }
    StatusChip {
        id: chip
        visible: header.status !== null && header.status.text !== undefined
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        status: header.status || ({})
    }
}
