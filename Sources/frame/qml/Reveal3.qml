import QtQuick
import Quillmar.Frame

// Transitions for a popup or panel that slides in from (x, y) while fading in (and grows from 0.982 as a
// `card`) along the panel curve, and leaves towards 0.65 of that offset along the dismissal curve. Use as
// `enter: reveal.enter; exit: reveal.exit`, with `transform: reveal.shift` on the items that move (a
// popup's background and content). Under reduced motion both are instant.
QtObject {
    id: reveal

    property real x: 0
    property real y: 12
    property bool card: false
    readonly property Translate shift: Translate {}

    property Transition enter: Transition {
        ParallelAnimation {
            Motion3Number { property: "opacity"; from: 0; to: 1; kind: "panel" }
            Motion3Number { property: "scale"; from: reveal.card ? 0.982 : 1; to: 1; kind: "panel" }
            Motion3Number { target: reveal.shift; property: "x"; from: reveal.x; to: 0; kind: "panel" }
            Motion3Number { target: reveal.shift; property: "y"; from: reveal.y; to: 0; kind: "panel" }
        }
    }
    property Transition exit: Transition {
        ParallelAnimation {
            Motion3Number { property: "opacity"; from: 1; to: 0; kind: "dismissal" }
            Motion3Number { property: "scale"; from: 1; to: reveal.card ? 0.991 : 1; kind: "dismissal" }
            Motion3Number { target: reveal.shift; property: "x"; from: 0; to: reveal.x * 0.65; kind: "dismissal" }
            Motion3Number { target: reveal.shift; property: "y"; from: 0; to: reveal.y * 0.65; kind: "dismissal" }
        }
    }
}
