import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Velmora

// The console tab: one scrolling column, at most 1040 wide, drawn from the sharing
// controller's state through the page model; every control calls back into it.
Item {
    id: screen
    property ConsoleScreenSource source
    property bool shown: true
    property bool compact: false

    ConsoleScreenModel {
        id: page
        source: screen.source
        shown: screen.shown
    }
    property alias model: page

    // The keyboard focus goes to the main switch when it acts, else to the page itself (the
    // next Tab reaches the first control). Called when the tab opens with the focus (from
    // the home card, say), whose control goes away with the page it was on.
    function focusFirst() {
        if (header.toggle.enabled)
            header.toggle.forceActiveFocus(Qt.TabFocusReason)
        else
            screen.forceActiveFocus(Qt.TabFocusReason)
    }

    Flickable {
        id: flick
        KeepFocusInView { flickable: flick }
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        readonly property real sidePad: screen.compact ? 16 : 28
        contentWidth: width
        contentHeight: column.height + (screen.compact ? 44 : 56)

        Column {
            id: column
            width: Math.min(flick.width - 2 * flick.sidePad, 1040)
            x: (flick.width - width) / 2
            y: screen.compact ? 16 : 24
            spacing: 14

            // 1. Mode chips.
            Row {
                spacing: 10
                Repeater {
                    model: page.chips
                    ModeChip {
                        required property var modelData
                        chipData: modelData
                        onChosen: (mode) => page.chooseMode(mode)
                    }
                }
            }

            // 2. Header card with the main switch.
            SharingHeaderCard {
                id: header
                width: parent.width
                model: page
            }

            // 3. Steps.
            Flow {
                width: parent.width
                spacing: screen.compact ? 14 : 22
                leftPadding: 6
                Repeater {
                    model: page.steps
                    StepMark {
                        required property var modelData
                        label: modelData.label
                        done: modelData.done
                    }
                }
            }

            // 4. Methods (cable).
            Card {
                width: parent.width
                visible: page.methodsShown
                radius: 18
                implicitHeight: methods.implicitHeight + 8
                Column {
                    id: methods
                    x: 16
                    y: 4
                    width: parent.width - 32
                    SwitchRow {
                        width: parent.width
                        visible: page.directRowShown
                        key: "direct-toggle"
                        label: page.directLabel
                        checked: page.preferDirect
                        enabled: page.methodsEnabled
                        onToggled: page.setPreferDirect(!page.preferDirect)
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        visible: page.directRowShown
                        color: Theme.hairline
                    }
                    SwitchRow {
                        width: parent.width
                        key: "winnat-toggle"
                        label: page.winNatLabel
                        checked: page.preferWinNat
                        enabled: page.methodsEnabled
                        onToggled: page.setPreferWinNat(!page.preferWinNat)
                    }
                }
            }

            // 5-7. Notice, error, hotspot warning.
            NoticeLine {
                width: parent.width
                visible: page.notice.length > 0
                iconName: "info"
                tone: Theme.warning
                text: page.notice
            }
            NoticeLine {
                width: parent.width
                visible: page.error.length > 0
                iconName: "error_outline"
                tone: Theme.danger
                text: page.error
            }
            NoticeLine {
                width: parent.width
                visible: page.hotspotWarning.length > 0
                iconName: "warning_amber"
                tone: Theme.warning
                text: page.hotspotWarning
            }

            // 8. Adapters (cable).
            Column {
                width: parent.width
                visible: page.adaptersShown
                SectionTitle {
                    width: parent.width
                    gapAbove: 8
                    text: page.adaptersTitle
                }
                Card {
                    width: parent.width
                    radius: 18
                    implicitHeight: adapters.implicitHeight + 16
                    Column {
                        id: adapters
                        x: 8
                        y: 8
                        width: parent.width - 16
                        spacing: 2
                        Row {
                            visible: page.adaptersReading
                            x: 12
                            height: 52
                            spacing: 10
                            BusyIndicator {
                                Accessible.ignored: !visible
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                padding: 0
                                running: page.adaptersReading && WindowActivity.active
                                palette.dark: Theme.accent
                            }
                            InfoText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.readingText
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                                color: Theme.textSecondary
                            }
                        }
                        Repeater {
                            model: page.adapterRows
                            AdapterRow {
                                required property var modelData
                                width: adapters.width
                                adapter: modelData
                                downTag: page.downTag
                                enabled: page.adaptersEnabled
                                onChosen: (name) => page.chooseAdapter(name)
                            }
                        }
                        InfoText {
                            visible: page.adaptersEmptyText.length > 0
                            width: parent.width - 24
                            x: 12
                            topPadding: 12
                            bottomPadding: 8
                            text: page.adaptersEmptyText
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            lineHeight: 1.35
                            color: Theme.textSecondary
                        }
                        Rectangle {
                            width: parent.width
                            height: 1
                            color: Theme.hairline
                        }
                        TextButton {
                            objectName: "refresh-adapters"
                            x: 4
                            text: page.refreshText
                            iconName: "refresh"
                            enabled: page.refreshEnabled
                            activeFocusOnTab: enabled
                            onClicked: page.refresh()
                            Keys.onReturnPressed: page.refresh()
                            Keys.onEnterPressed: page.refresh()
                            Keys.onSpacePressed: page.refresh()
                            FocusRing { shown: parent.activeFocus }
                        }
                    }
                }
            }

            // 9. Hotspot network.
            Column {
                width: parent.width
                visible: page.hotspotShown
                spacing: 10
                SectionTitle {
                    width: parent.width
                    gapAbove: 8
                    text: page.hotspotTitle
                }
                ValueCard {
                    width: parent.width
                    rows: page.hotspotRows
                    copyTooltip: page.copyTooltip
                    onCopyRequested: (label, value) => page.copy(label, value)
                }
                NoticeLine {
                    width: parent.width
                    visible: page.dhcpOwnerLine.length > 0
                    iconName: "block"
                    tone: Theme.danger
                    text: page.dhcpOwnerLine
                }
            }

            // 10. The values to type on the console.
            Column {
                width: parent.width
                visible: page.manualShown
                spacing: 10
                SectionTitle {
                    width: parent.width
                    gapAbove: 8
                    text: page.manualTitle
                }
                NoticeLine {
                    width: parent.width
                    visible: page.addressChangedWarning.length > 0
                    iconName: "warning_amber"
                    tone: Theme.warning
                    text: page.addressChangedWarning
                }
                NoticeLine {
                    width: parent.width
                    visible: page.attachWarning.length > 0
                    iconName: "warning_amber"
                    tone: Theme.warning
                    text: page.attachWarning
                }
                ValueCard {
                    width: parent.width
                    rows: page.manualRows
                    copyTooltip: page.copyTooltip
                    onCopyRequested: (label, value) => page.copy(label, value)
                }
                NoticeLine {
                    width: parent.width
                    visible: page.nameServerWarning.length > 0
                    iconName: "warning_amber"
                    tone: Theme.warning
                    text: page.nameServerWarning
                }
                NoticeLine {
                    width: parent.width
                    boxed: false
                    iconName: "info"
                    tone: Theme.textEmphasis
                    text: page.playStationLine
                }
                NoticeLine {
                    width: parent.width
                    boxed: false
                    iconName: "sports_esports"
                    tone: Theme.textEmphasis
                    text: page.xboxLine
                }
            }
        }
    }
}
