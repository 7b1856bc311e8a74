import QtQuick
import QtQuick.Window
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Velmora

// Offers a newer release: its version, whether it is required, its notes, and the way to
// the download page. Nothing else is blocked, even for a required release.
Popup {
    id: dialog
    property var release: ({})
    signal downloadRequested(string url)

    function openFor(r) {
        release = r
        returnFocus = dialog.parent && dialog.parent.Window.window ? dialog.parent.Window.window.activeFocusItem : null
        open()
    }
    // The focus goes into the dialog when it opens and back where it was when it closes.
    property Item returnFocus: null
    onOpened: download.forceActiveFocus(Qt.TabFocusReason)
    onClosed: {
        if (returnFocus && returnFocus.visible)
            returnFocus.forceActiveFocus(Qt.TabFocusReason)
        returnFocus = null
    }

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 22

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }
    background: Rectangle {
        radius: 22
        color: "#121519"
        border.width: 1
        border.color: Theme.hairline
    }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }

    contentItem: Column {
        spacing: 12
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        InfoText {
            heading: true
            width: dialog.availableWidth
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: PersianFormat.text("نسخه " + (dialog.release.versionText || "") + " آماده است")
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.text
        }
        InfoText {
            width: dialog.availableWidth
            visible: dialog.release.mandatory === true
            horizontalAlignment: Text.AlignLeft
            text: "این بهروزرسانی لازم است."
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.warning
        }
        InfoText {
            width: dialog.availableWidth
            visible: (dialog.release.notes || "").length > 0
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: PersianFormat.text(dialog.release.notes || "")
            font.family: Theme.fontFamily
            font.pixelSize: 13
            lineHeight: 1.5
            color: Theme.textEmphasis
        }
        Item { width: 1; height: 4 }
        Row {
            spacing: 10
            anchors.left: parent.left
            PrimaryButton {
                id: download
                width: 130
                height: 44
                compact: true
                iconName: "download"
                text: "دانلود"
                onClicked: {
                    const url = dialog.release.downloadUrl || ""
                    dialog.close()
                    dialog.downloadRequested(url)
                }
            }
            TextButton {
                height: 44
                text: "بعداً"
                onClicked: dialog.close()
            }
        }
    }
}
