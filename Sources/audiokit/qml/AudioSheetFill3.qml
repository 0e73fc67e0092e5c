import QtQuick
import QtQuick.Shapes
import Quillmar.Frame

// The audio sheets' background: the skin's panel at the top-leading corner running to its base at the
// bottom-trailing one.
Shape {
    id: fill

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: fill.width; y2: fill.height
            GradientStop { position: 0; color: fill.Skin.panel }
            GradientStop { position: 1; color: fill.Skin.base }
        }
        startX: 0; startY: 0
        PathLine { x: fill.width; y: 0 }
        PathLine { x: fill.width; y: fill.height }
        PathLine { x: 0; y: fill.height }
        PathLine { x: 0; y: 0 }
    }
}
