import QtQuick
import QtQuick.Shapes
import Velmora

// Every page's base: the background colour with a soft radial glow at the top.
Rectangle {
    id: root
    property color glowColor: Theme.accent
    color: Theme.background
    clip: true

    // The glow's colour changes by a cross-fade, never by animating the gradient itself.
    GlowCrossFade {
        // A circle squeezed to about 820 x 600.
        width: 820
        height: 820
        x: (root.width - width) / 2
        y: -600 * 0.42
        transform: Scale { origin.x: 410; origin.y: 0; yScale: 600 / 820 }
        color: root.glowColor
        opacity: 0.16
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
                    GradientStop { position: 0.42; color: Theme.withAlpha(glow.glowColor, 0.3125) }
                    GradientStop { position: 1.0; color: Theme.withAlpha(glow.glowColor, 0.0) }
                }
                startX: 0; startY: 0
                PathLine { x: glow.width; y: 0 }
                PathLine { x: glow.width; y: glow.height }
                PathLine { x: 0; y: glow.height }
                PathLine { x: 0; y: 0 }
            }
        }
    }
}
