import QtQuick
import QtQuick.Window
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Velmora

// The route test: every route to the exit servers, tried on request, with the best one
// marked; the user picks one. Full width below 700 px of window width, else a rounded panel.
// Each opening works on a fresh RouteTrialSheet (the root's connection, choice and game)
// unless one is given; what a trial found is gone once the dialog closes.
Popup {
    id: dialog
    // The shell catalogue's server views.
    property var servers: []
    // A sheet to show instead of a fresh one per opening.
    property RouteTrialSheet sheet: null
    readonly property RouteTrialSheet model: sheet ? sheet : ownSheet
    property RouteTrialSheet ownSheet: null
    readonly property bool compact: (parent ? parent.width : 0) < 700
    property bool madeChoice: false

    // The user chose a route (via is empty for a direct one); the home screen stores it.
    signal chosen(string exitId, string viaId)
    // Closed without a choice.
    signal dismissed()

    Component {
        id: sheetMaker
        RouteTrialSheet {}
    }

    // Where the keyboard focus was before the dialog opened; it goes back there on closing.
    property Item returnFocus: null
    onAboutToShow: {
        returnFocus = dialog.parent && dialog.parent.Window.window ? dialog.parent.Window.window.activeFocusItem : null
        madeChoice = false
        if (!sheet) {
            ownSheet = sheetMaker.createObject(dialog)
            ownSheet.servers = Qt.binding(function() { return dialog.servers })
        }
    }
    // The focus moves into the new content: the first route, else the close button.
    onOpened: {
        const first = list.itemAtIndex(0)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
        else
            closeButton.forceActiveFocus(Qt.TabFocusReason)
    }
    onClosed: {
        if (returnFocus && returnFocus.visible && returnFocus.enabled)
            returnFocus.forceActiveFocus(Qt.TabFocusReason)
        returnFocus = null
        if (model)
            model.close()
        if (ownSheet) {
            ownSheet.destroy()
            ownSheet = null
        }
        if (!madeChoice)
            dismissed()
    }

    Connections {
        target: dialog.model
        function onChosen(exitId, viaId) {
            dialog.madeChoice = true
            dialog.chosen(exitId, viaId)
            dialog.close()
        }
    }

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: dialog.model && (dialog.model.running || dialog.model.stopping)
                 ? Popup.CloseOnEscape : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    readonly property real windowWidth: parent ? parent.width : 800
    readonly property real windowHeight: parent ? parent.height : 600
    width: compact ? windowWidth : Math.max(440, Math.min(720, windowWidth * 0.62))
    height: Math.min(implicitHeight, windowHeight * (compact ? 0.92 : 0.86))
    x: compact ? 0 : (windowWidth - width) / 2
    y: compact ? windowHeight - height : (windowHeight - height) / 2
    padding: compact ? 18 : 22
    bottomPadding: compact ? 20 : 22

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }
    background: Rectangle {
        radius: 22
        color: "#111418"
        border.width: 1
        border.color: Theme.hairline
        // A sheet from the bottom edge rounds only its top corners.
        Rectangle {
            visible: dialog.compact
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            height: parent.radius
            color: parent.color
        }
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }

    contentItem: ColumnLayout {
        spacing: 14
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        // Header
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(headerTexts.implicitHeight, closeButton.height)
            Column {
                id: headerTexts
                anchors.left: parent.left
                anchors.right: closeButton.left
                anchors.rightMargin: 10
                anchors.top: parent.top
                spacing: 3
                InfoText {
                    heading: true
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: PersianFormat.text(dialog.model ? dialog.model.title : "")
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                InfoText {
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    text: PersianFormat.text(dialog.model ? dialog.model.subtitle : "")
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    lineHeight: 1.3
                    color: Theme.textSecondary
                }
            }
            Rectangle {
                id: closeButton
                anchors.right: parent.right
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.ignored: !visible
                Accessible.name: dialog.model ? dialog.model.closeTooltip : ""
                Accessible.onPressAction: dialog.close()
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        event.accepted = true
                        dialog.close()
                    }
                }
                FocusRing { targetRadius: 17 }
                anchors.top: parent.top
                width: 34
                height: 34
                radius: 17
                color: closeMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(1, 1, 1, 0.03)
                Behavior on color { ColorAnimation { duration: 120 } }
                Icon {
                    anchors.centerIn: parent
                    name: "close"
                    size: 18
                    color: Theme.textEmphasis
                }
                MouseArea {
                    id: closeMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.close()
                }
                ToolTip.visible: closeMouse.containsMouse
                ToolTip.text: dialog.model ? dialog.model.closeTooltip : ""
                ToolTip.delay: 400
            }
        }

        // While a trial runs or stops: progress, count and what is happening.
        Rectangle {
            id: info
            visible: dialog.model !== null && dialog.model.infoShown
            Layout.fillWidth: true
            implicitHeight: infoColumn.implicitHeight + 24
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.03)
            border.width: 1
            border.color: Theme.hairline
            Column {
                id: infoColumn
                x: 14
                y: 12
                width: parent.width - 28
                spacing: 8
                Item {
                    width: parent.width
                    height: Math.max(track.height, count.implicitHeight)
                    Rectangle {
                        id: track
                        anchors.left: parent.left
                        anchors.right: count.left
                        anchors.rightMargin: count.text.length > 0 ? 12 : 0
                        anchors.verticalCenter: parent.verticalCenter
                        height: 6
                        radius: 3
                        clip: true
                        color: Qt.rgba(1, 1, 1, 0.08)
                        readonly property bool indeterminate: dialog.model !== null && dialog.model.progressIndeterminate
                        Rectangle {
                            visible: !track.indeterminate
                            anchors.left: parent.left
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            width: track.width * (dialog.model ? dialog.model.progress : 0)
                            radius: 3
                            color: Theme.accent
                            Behavior on width { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }
                        }
                        Rectangle {
                            id: sweep
                            visible: track.indeterminate
                            width: track.width * 0.3
                            height: parent.height
                            radius: 3
                            color: Theme.accent
                            NumberAnimation on x {
                                running: sweep.visible && WindowActivity.active
                                from: -sweep.width
                                to: track.width
                                duration: 1100
                                loops: Animation.Infinite
                            }
                        }
                    }
                    InfoText {
                        id: count
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: PersianFormat.text(dialog.model ? dialog.model.countText : "")
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: Theme.textEmphasis
                    }
                }
                InfoText {
                    visible: text.length > 0
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    text: PersianFormat.text(dialog.model ? dialog.model.modeText : "")
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    lineHeight: 1.4
                    color: Theme.textSecondary
                }
            }
        }

        // The routes.
        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight + topMargin + bottomMargin
            Layout.minimumHeight: Math.min(contentHeight + topMargin + bottomMargin, 120)
            implicitHeight: contentHeight + topMargin + bottomMargin
            clip: true
            spacing: 8
            // Room inside the clip for the focus ring around the first and last rows.
            topMargin: 4
            bottomMargin: 4
            KeepFocusInView { flickable: list; margin: 4 }
            boundsBehavior: Flickable.StopAtBounds
            model: dialog.model ? dialog.model.rows : null
            ScrollBar.vertical: ScrollBar { Accessible.ignored: !visible; policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            delegate: RouteTrialRow {
                required property int index
                // Narrower than the list by the focus ring on either side.
                x: 4
                width: ListView.view.width - 8
                bestText: dialog.model ? dialog.model.bestText : ""
                onTapped: (key) => dialog.model.select(key)
                onArrowPressed: (dy) => {
                    const at = index + dy
                    if (at < 0 || at >= list.count)
                        return
                    list.positionViewAtIndex(at, ListView.Contain)
                    const next = list.itemAtIndex(at)
                    if (next)
                        next.forceActiveFocus(Qt.TabFocusReason)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            PrimaryButton {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                compact: true
                text: dialog.model ? dialog.model.chooseText : ""
                enabled: dialog.model !== null && dialog.model.chooseEnabled
                onClicked: dialog.model.choose()
            }
            SecondaryButton {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                compact: true
                text: dialog.model ? dialog.model.trialText : ""
                iconName: dialog.model ? dialog.model.trialIcon : ""
                enabled: dialog.model !== null && dialog.model.trialEnabled
                onClicked: dialog.model.toggleTrial()
            }
        }
    }
}
