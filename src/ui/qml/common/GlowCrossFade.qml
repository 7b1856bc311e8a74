import QtQuick

// Shows `glow` (a component with a `glowColor` property) in `color`, and changes colour by
// cross-fading two copies. Animating a gradient's colours instead makes a new gradient
// texture on every frame, and the scene graph keeps each of them for good.
Item {
    id: root
    property color color
    property Component glow
    property int duration: 700

    property bool firstShown: true
    property color firstColor
    property color secondColor
    property bool ready: false
    Component.onCompleted: {
        firstColor = color
        ready = true
    }
    onColorChanged: {
        if (!ready)
            return
        if (firstShown)
            secondColor = color
        else
            firstColor = color
        firstShown = !firstShown
    }

    Loader {
        anchors.fill: parent
        opacity: root.firstShown ? 1 : 0
        visible: opacity > 0
        active: visible
        Behavior on opacity { NumberAnimation { duration: root.duration; easing.type: Easing.InOutQuad } }
        sourceComponent: root.glow
        onLoaded: item.glowColor = Qt.binding(() => root.firstColor)
    }
    Loader {
        anchors.fill: parent
        opacity: root.firstShown ? 0 : 1
        visible: opacity > 0
        active: visible
        Behavior on opacity { NumberAnimation { duration: root.duration; easing.type: Easing.InOutQuad } }
        sourceComponent: root.glow
        onLoaded: item.glowColor = Qt.binding(() => root.secondColor)
    }
}
