import QtQuick
import Velmora

// Wide layout: an 80 px rail at the start edge with the logo tile and the five tabs.
Rectangle {
    id: rail
    property var tabs: []
    property int currentTab: 0
    signal tabSelected(int index)

    width: 80
    color: "transparent"

    DragArea {
        id: logoArea
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 74
        Rectangle {
            anchors.centerIn: parent
            width: 38; height: 38; radius: 11
            color: Theme.accent
            Image {
                id: mark
                anchors.centerIn: parent
                width: 24; height: 24
                source: "qrc:/assets/brand/emblem-mark.png"
                mipmap: true
            }
        }
    }

    Column {
        id: items
        // The tabs as a tab list; the current one is selected.
        Accessible.role: Accessible.PageTabList
        Accessible.name: "بخش‌های برنامه"
        Accessible.ignored: !visible
        anchors.top: logoArea.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        Repeater {
            model: rail.tabs
            delegate: Item {
                id: item
                required property var modelData
                required property int index
                readonly property bool selected: index === rail.currentTab
                activeFocusOnTab: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selectable: true
                Accessible.selected: item.selected
                Accessible.ignored: !visible
                Accessible.onPressAction: rail.tabSelected(item.index)
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                        event.accepted = true
                        rail.tabSelected(item.index)
                    }
                }
                width: 68; height: 58
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: item.selected ? Theme.withAlpha(Theme.accent, 0.12)
                                         : (mouse.containsMouse ? Qt.rgba(1, 1, 1, 0.04) : "transparent")
                    Behavior on color { ColorAnimation { duration: 160 } }
                }
                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: item.selected ? item.modelData.selectedIcon : item.modelData.icon
                        filled: item.selected
                        size: 22
                        color: item.selected ? Theme.accent : Theme.textSecondary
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
                FocusRing { targetRadius: 14; gap: 2 }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: rail.tabSelected(item.index)
                }
            }
        }
    }

    DragArea {
        anchors.top: items.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
    }

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.hairline
    }
}
