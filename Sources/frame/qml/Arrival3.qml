import QtQuick
import Quillmar.Frame

// An editor that arrives: when `shown` turns true its content fades in from `alpha` and rises from `y`
// points lower (overlays start invisible and 12 lower, docked editors at 0.55 and 5 lower); leaving is
// immediate, and under reduced motion so is arriving.
Item {
    id: root

    property bool shown: true
    property bool overlay: false
    readonly property real alpha: overlay ? 0 : 0.55
    readonly property real lift: overlay ? 12 : 5
    default property alias content: holder.data

    visible: shown
    // Shown as it is made (its binding meeting its first values), it arrives with its window, undimmed.
    property bool made: false
    // Once the events of its making have run. A function of its own, so that the call is dropped when
    // the item goes before them.
    function markMade() { made = true }
    Component.onCompleted: Qt.callLater(markMade)

    Item {
        id: holder
        anchors.fill: parent
        transform: Translate { id: offset }
    }

    onShownChanged: {
        if (!shown) { arrive.stop(); holder.opacity = 1; offset.y = 0; return }
        if (Motion3.reduced || !root.made) return
        holder.opacity = alpha
        offset.y = lift
        arrive.restart()
    }

    ParallelAnimation {
        id: arrive
        Motion3Number { target: holder; property: "opacity"; to: 1; kind: "navigation" }
        Motion3Number { target: offset; property: "y"; to: 0; kind: "navigation" }
    }
}
