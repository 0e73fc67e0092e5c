import QtQuick
import Quillmar.Frame

// The dimming laid over a workspace while something covers it: black at 0.36, fading in and out with the
// panel and dismissal curves. It lets clicks through and is not read aloud.
Rectangle {
    property bool covered: false

    anchors.fill: parent
    color: "black"
    opacity: covered ? 0.36 : 0
    visible: opacity > 0
    Accessible.ignored: true
    Behavior on opacity { Motion3Number { kind: covered ? "panel" : "dismissal" } }
}
