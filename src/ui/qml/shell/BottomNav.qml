import QtQuick
import Velmora

// Compact layout: the five tabs in equal shares along the bottom.
Rectangle {
    id: bar
    property var tabs: []
    property int currentTab: 0
    signal tabSelected(int index)

    height: 62
    color: Theme.navBar
    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: Theme.hairline }

    Row {
        anchors.fill: parent
        // The tabs as a tab list; the current one is selected.
        Accessible.role: Accessible.PageTabList
        Accessible.name: "بخش‌های برنامه"
        Accessible.ignored: !visible
        Repeater {
            model: bar.tabs
            delegate: Item {
                id: item
                required property var modelData
                required property int index
                readonly property bool selected: index === bar.currentTab
                activeFocusOnTab: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selectable: true
                Accessible.selected: item.selected
                Accessible.ignored: !visible
                Accessible.onPressAction: bar.tabSelected(item.index)
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        event.accepted = true
                        bar.tabSelected(item.index)
                    }
                }
                width: bar.width / Math.max(1, bar.tabs.length)
                height: bar.height
                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 52; height: 28; radius: 14
                        color: item.selected ? Theme.withAlpha(Theme.accent, 0.14) : "transparent"
                        Behavior on color { ColorAnimation { duration: 160 } }
                        Icon {
                            anchors.centerIn: parent
                            name: item.selected ? item.modelData.selectedIcon : item.modelData.icon
                            filled: item.selected
                            size: 22
                            color: item.selected ? Theme.accent : Theme.textSecondary
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: PersianFormat.text(item.modelData.label)
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.weight: item.selected ? Font.DemiBold : Font.Normal
                        color: item.selected ? Theme.accent : Theme.textSecondary
                    }
                }
                FocusRing { anchors.margins: 4; targetRadius: 12 }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.tabSelected(item.index)
                }
            }
        }
    }
}
