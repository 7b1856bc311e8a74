import QtQuick
import QtQuick.Shapes
import Velmora

// A rounded box whose top corner on the sender's side is less rounded. Shapes do not
// mirror, so the holder tells whether the layout runs right to left.
Shape {
    id: shape
    property bool mine: false
    property color fill
    property color stroke
    property real radius: 18
    property real senderRadius: 5
    property bool rtl: false
    // Mine sit on the start side, support's on the end side.
    readonly property bool sharpLeft: mine !== rtl
    readonly property real rTL: sharpLeft ? senderRadius : radius
    readonly property real rTR: sharpLeft ? radius : senderRadius
    readonly property real r: radius
    antialiasing: true

    ShapePath {
        fillColor: shape.fill
        strokeColor: shape.stroke
        strokeWidth: 1
        startX: shape.rTL; startY: 0.5
        PathLine { x: shape.width - shape.rTR; y: 0.5 }
        PathArc { x: shape.width - 0.5; y: shape.rTR; radiusX: shape.rTR - 0.5; radiusY: shape.rTR - 0.5 }
        PathLine { x: shape.width - 0.5; y: shape.height - shape.r }
        PathArc { x: shape.width - shape.r; y: shape.height - 0.5; radiusX: shape.r - 0.5; radiusY: shape.r - 0.5 }
        PathLine { x: shape.r; y: shape.height - 0.5 }
        PathArc { x: 0.5; y: shape.height - shape.r; radiusX: shape.r - 0.5; radiusY: shape.r - 0.5 }
        PathLine { x: 0.5; y: shape.rTL }
        PathArc { x: shape.rTL; y: 0.5; radiusX: shape.rTL - 0.5; radiusY: shape.rTL - 0.5 }
    }
}
