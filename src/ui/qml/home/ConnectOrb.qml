import QtQuick
import QtQuick.Shapes
import Velmora

// The big round connect control: glow, ring, face and what the centre shows. A button only
// while it has a tap handler (`tappable`).
Item {
    id: orb
    property int orbState: 0
    property var latency
    property var jitter
    property bool historyEmpty: true
    property real size: 240
    property bool tappable: false
    signal tapped()

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    // Kept while focused, so the focus can be handed on when the orb stops taking input.
    activeFocusOnTab: tappable || activeFocus
    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: model.accessibleName
    Accessible.focusable: tappable || activeFocus
    Accessible.ignored: !visible
    Accessible.onPressAction: orb.activate()

    function activate() {
        if (orb.tappable)
            orb.tapped()
    }

    Keys.onPressed: (event) => {
        if (orb.tappable && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)) {
            event.accepted = true
            orb.activate()
        }
    }

    ConnectOrbModel {
        id: model
        orbState: orb.orbState
        latency: orb.latency
        jitter: orb.jitter
        historyEmpty: orb.historyEmpty
        tappable: orb.tappable
        hovered: mouse.containsMouse || orb.activeFocus
    }

    // One cycle of the repeating animation: the comet's lap and the dots' pulse.
    property real phase: 0
    NumberAnimation {
        id: cycle
        target: orb
        property: "phase"
        from: 0
        to: 1
        duration: 1400
        loops: Animation.Infinite
        // Never on a hidden orb: a running animation redraws the window on every frame.
        running: model.repeating && WindowActivity.active && orb.visible
        onRunningChanged: if (!running) orb.phase = 0
    }

    // Glow behind the orb: the state's colour fading out well beyond the ring.
    property color glowColor: model.glowColor
    property real glowStrength: model.glowStrength
    Behavior on glowColor { ColorAnimation { duration: 700; easing.type: Easing.InOutQuad } }
    Behavior on glowStrength { NumberAnimation { duration: 700; easing.type: Easing.InOutQuad } }
    // The glow's colour changes by a cross-fade, its strength by opacity: animating the
    // gradient's own colours would leave a gradient texture behind for every frame.
    GlowCrossFade {
        width: orb.size * 1.9
        height: width
        anchors.centerIn: parent
        color: model.glowColor
        opacity: orb.glowStrength
        glow: Shape {
            id: glow
            property color glowColor
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillGradient: RadialGradient {
                    centerX: glow.width / 2; centerY: glow.height / 2
                    focalX: centerX; focalY: centerY
                    centerRadius: glow.width / 2
                    GradientStop { position: 0.0; color: Theme.withAlpha(glow.glowColor, 1.0) }
                    GradientStop { position: 0.42; color: Theme.withAlpha(glow.glowColor, 0.85) }
                    GradientStop { position: 0.56; color: Theme.withAlpha(glow.glowColor, 0.42) }
                    GradientStop { position: 0.75; color: Theme.withAlpha(glow.glowColor, 0.12) }
                    GradientStop { position: 1.0; color: Theme.withAlpha(glow.glowColor, 0) }
                }
                startX: glow.width / 2; startY: 0
                PathArc { x: glow.width / 2; y: glow.height; radiusX: glow.width / 2; radiusY: glow.height / 2 }
                PathArc { x: glow.width / 2; y: 0; radiusX: glow.width / 2; radiusY: glow.height / 2 }
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
        scale: mouse.pressed && orb.tappable ? 0.97 : 1
        Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

        ConnectOrbRing {
            id: ring
            anchors.fill: parent
            share: model.ringShare
            color: ringColor
            accentColor: Theme.accent
            connecting: model.connecting
            phase: orb.phase
            property color ringColor: model.gradeColor
            Behavior on ringColor { ColorAnimation { duration: 700 } }
        }

        // The face inside the ring.
        Rectangle {
            id: face
            readonly property real gap: ring.strokeWidth * 2.2
            anchors.centerIn: parent
            width: (ring.ringRadius - ring.strokeWidth / 2 - gap) * 2
            height: width
            radius: width / 2
            border.width: 1
            border.color: orb.tappable && model.hovered ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.07)
            Behavior on border.color { ColorAnimation { duration: 140 } }
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#171A20" }
                GradientStop { position: 1.0; color: "#0C0E12" }
            }
            // A faint wash of the glow's colour from the top, so the face belongs to the glow.
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Theme.withAlpha(orb.glowColor, orb.glowStrength * 0.25) }
                    GradientStop { position: 0.6; color: Theme.withAlpha(orb.glowColor, 0) }
                }
            }
        }

        // Latency: the number (left to right), the unit, the jitter.
        Column {
            id: latencyCentre
            anchors.centerIn: parent
            spacing: 0
            opacity: model.centre === 0 ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: PersianFormat.text(model.centreText)
                color: ring.ringColor
                font.family: Theme.fontFamily
                font.pixelSize: Math.round(orb.size * 0.23)
                font.weight: Font.DemiBold
                font.letterSpacing: -1
                renderType: Text.QtRendering
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: PersianFormat.text(model.unitText)
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Math.max(11, Math.round(orb.size * 0.052))
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 4
                visible: text.length > 0
                text: PersianFormat.text(model.jitterText)
                color: Theme.textEmphasis
                font.family: Theme.fontFamily
                font.pixelSize: Math.max(11, Math.round(orb.size * 0.048))
            }
        }

        // Measuring: three dots pulsing one after another.
        Row {
            anchors.centerIn: parent
            spacing: dot * 0.9
            readonly property real dot: Math.max(6, orb.size * 0.034)
            opacity: model.centre === 1 ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    readonly property real wave: 0.5 + 0.5 * Math.cos(2 * Math.PI * (orb.phase - index * 0.16))
                    width: parent.dot
                    height: width
                    radius: width / 2
                    color: Theme.text
                    opacity: 0.25 + 0.75 * wave
                    scale: 0.75 + 0.35 * wave
                }
            }
        }

        // No answer from the tunnel.
        Text {
            anchors.centerIn: parent
            opacity: model.centre === 2 ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            text: PersianFormat.text(model.noAnswerText)
            color: Theme.textEmphasis
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(orb.size * 0.2)
        }

        // Every other state: the power icon in a circle.
        Rectangle {
            anchors.centerIn: parent
            width: Math.round(orb.size * 0.36)
            height: width
            radius: width / 2
            opacity: model.centre === 3 ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            property color tone: model.powerColor
            Behavior on tone { ColorAnimation { duration: 200 } }
            color: Theme.withAlpha(tone, tone.a * 0.08)
            border.width: 1.5
            border.color: Theme.withAlpha(tone, tone.a * 0.34)
            Icon {
                anchors.centerIn: parent
                name: "power_settings_new"
                filled: true
                size: Math.round(orb.size * 0.17)
                color: parent.tone
            }
        }
    }

    FocusRing {
        gap: -Math.round(orb.size * 0.03)
        targetRadius: orb.size / 2
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: orb.tappable
        cursorShape: orb.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        // Only the round face and ring take the pointer, not the square's corners.
        containmentMask: QtObject {
            function contains(point: point): bool {
                const dx = point.x - mouse.width / 2
                const dy = point.y - mouse.height / 2
                return dx * dx + dy * dy <= (mouse.width / 2) * (mouse.width / 2)
            }
        }
        onClicked: orb.activate()
    }
}
