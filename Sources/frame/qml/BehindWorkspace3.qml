import QtQuick
import Quillmar.Frame

// The dimming laid over a workspace while something covers it: black at 0.36, fading in and out with the
// panel and dismissal curves. It lets clicks through and is not read aloud.
Rectangle {
    id: cover

    property bool covered: false

    anchors.fill: parent
    color: "black"
    opacity: 0
    visible: opacity > 0
    Accessible.ignored: true

    // The curve is chosen before the opacity changes, so covering runs `panel` and uncovering `dismissal`.
    function pose() {
        fade.kind = covered ? "panel" : "dismissal"
        opacity = covered ? 0.36 : 0
    }
    onCoveredChanged: pose()
    // The first pose is taken at once.
    property bool ready: false
    Component.onCompleted: { pose(); ready = true }

    Behavior on opacity { enabled: cover.ready; Motion3Number { id: fade; kind: "panel" } }
}
