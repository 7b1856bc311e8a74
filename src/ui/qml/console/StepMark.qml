import QtQuick
import Velmora

// One step: a tick when done, an empty circle when not, and its label.
Row {
    id: step
    property string label
    property bool done: false
    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: step.label + "، " + (step.done ? "انجام شد" : "انجام نشده")
    Accessible.ignored: !visible
    Icon {
        anchors.verticalCenter: parent.verticalCenter
        name: step.done ? "check_circle" : "radio_button_unchecked"
        filled: step.done
        size: 18
        color: step.done ? Theme.accent : Theme.textSecondary
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: step.label
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: step.done ? Theme.text : Theme.textSecondary
    }
}
