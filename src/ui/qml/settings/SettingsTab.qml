import QtQuick
import QtQuick.Window
import Velmora

// The settings tab: the account, the about page and logout. Wide: the list beside the
// selected section. Compact: the list alone; a row opens its section as a page.
Item {
    id: tab
    property bool compact: false
    property string selected: "account"
    property string openPage: ""

    readonly property string shownSection: compact ? openPage : selected
    readonly property string sectionTitle: shownSection === "about" ? "درباره Velmora" : "حساب کاربری"

    // A compact section opening or closing replaces the control that had the focus: the
    // focus goes to the new content (back, or the row that opened it), not to the rail.
    property string lastOpened: ""
    function holds(item) {
        for (; item; item = item.parent) {
            if (item === tab)
                return true
        }
        return false
    }
    // Whether the last control the keyboard was on sits in this tab (see the chat's view).
    property bool focusInside: false
    Connections {
        target: tab.Window.window
        function onActiveFocusItemChanged() {
            const item = tab.Window.activeFocusItem
            if (item && (item.activeFocusOnTab || item.cursorPosition !== undefined))
                tab.focusInside = tab.holds(item)
        }
    }
    onOpenPageChanged: {
        if (openPage !== "")
            lastOpened = openPage
        if (!focusInside)
            return
        Qt.callLater(() => {
            if (tab.openPage !== "") {
                back.forceActiveFocus(Qt.TabFocusReason)
            } else if (compactListLoader.item) {
                compactListLoader.item.focusRow(tab.lastOpened)
            }
        })
    }

    function choose(section) {
        if (compact)
            openPage = section
        else
            selected = section
    }

    Component {
        id: list
        Column {
            spacing: 4
            function focusRow(section) {
                (section === "about" ? aboutRow : accountRow).forceActiveFocus(Qt.TabFocusReason)
            }
            SettingsRow {
                id: accountRow
                width: parent.width
                largeTile: true
                iconName: "person"
                title: "حساب کاربری"
                subtitle: PersianFormat.phone(AppRoot.phone)
                selected: !tab.compact && tab.selected === "account"
                chevron: tab.compact
                onClicked: tab.choose("account")
            }
            SettingsRow {
                id: aboutRow
                width: parent.width
                iconName: "info"
                title: "درباره Velmora"
                selected: !tab.compact && tab.selected === "about"
                chevron: tab.compact
                onClicked: tab.choose("about")
            }
            SettingsRow {
                width: parent.width
                iconName: "autorenew"
                title: "وصل شدن دوباره‌ی خودکار"
                subtitle: "اگر اتصال افتاد، خودش دوباره وصل می‌شود"
                switchShown: true
                switchOn: AppRoot.autoReconnect
                onClicked: AppRoot.autoReconnect = !AppRoot.autoReconnect
            }
            SettingsRow {
                width: parent.width
                iconName: "logout"
                title: "خروج از حساب"
                danger: true
                onClicked: AppRoot.logout()
            }
        }
    }

    Component {
        id: accountSection
        AccountSectionView {}
    }
    Component {
        id: aboutSection
        AboutSectionView {}
    }

    // Wide: list, divider, section.
    Item {
        anchors.fill: parent
        visible: !tab.compact
        Loader {
            id: wideList
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.top: parent.top
            anchors.topMargin: 24
            width: 250
            sourceComponent: tab.compact ? null : list
        }
        Rectangle {
            id: divider
            anchors.left: wideList.right
            anchors.leftMargin: 20
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            color: Theme.hairline
        }
        Flickable {
            id: wideScroll
            KeepFocusInView { flickable: wideScroll }
            anchors.left: divider.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            contentWidth: width
            contentHeight: wideSection.height + 56
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Loader {
                id: wideSection
                anchors.left: parent.left
                anchors.leftMargin: 28
                y: 24
                width: Math.min(parent.width - 56, 640)
                sourceComponent: tab.compact ? null : (tab.selected === "about" ? aboutSection : accountSection)
            }
        }
    }

    // Compact: the list, or one section as a page with a back control.
    Flickable {
        id: compactScroll
        KeepFocusInView { flickable: compactScroll }
        anchors.fill: parent
        visible: tab.compact
        contentWidth: width
        contentHeight: compactColumn.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: compactColumn
            anchors.left: parent.left
            anchors.leftMargin: 16
            y: 16
            width: parent.width - 32
            spacing: 16
            Loader {
                id: compactListLoader
                width: parent.width
                sourceComponent: tab.compact && tab.openPage === "" ? list : null
            }
            Item {
                width: parent.width
                height: 40
                visible: tab.compact && tab.openPage !== ""
                Item {
                    id: back
                    width: 40; height: 40
                    anchors.left: parent.left
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: SupportTexts.back
                    Accessible.ignored: !visible
                    Accessible.onPressAction: tab.openPage = ""
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                            event.accepted = true
                            tab.openPage = ""
                        }
                    }
                    FocusRing { targetRadius: 12 }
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
                        onClicked: tab.openPage = ""
                    }
                }
                InfoText {
                    heading: true
                    anchors.left: back.right
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: PersianFormat.text(tab.sectionTitle)
                    font.family: Theme.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
            }
            Loader {
                width: parent.width
                sourceComponent: !tab.compact || tab.openPage === "" ? null
                               : (tab.openPage === "about" ? aboutSection : accountSection)
            }
        }
    }
}
