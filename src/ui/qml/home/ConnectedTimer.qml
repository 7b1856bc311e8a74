import QtQuick
import Velmora

// "12 دقیقه · relay → exit", refreshed every 20 seconds while the window is active.
Item {
    id: timer
    property string minutesText
    property string relayName
    property string exitName
    signal tick()

    implicitHeight: 22
    // One line for a screen reader: the minutes, then the relay and the exit server.
    Accessible.role: Accessible.StaticText
    Accessible.name: [timer.minutesText, timer.relayName, timer.exitName].filter((t) => t.length > 0).join("، ")
    Accessible.ignored: !visible
    implicitWidth: row.implicitWidth

    Timer {
        interval: 20000
        repeat: true
        running: WindowActivity.active
        triggeredOnStart: true
        onTriggered: timer.tick()
    }

    Row {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        Text {
            text: PersianFormat.text(timer.minutesText)
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: timer.relayName.length > 0
            text: PersianFormat.text(timer.relayName)
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
        Icon {
            visible: timer.relayName.length > 0
            name: "arrow_back"
            size: 14
            color: Theme.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: timer.exitName.length > 0
            text: PersianFormat.text(timer.exitName)
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
