import QtQuick
import Quillmar.Frame

// A grabbed handle: while `active` its content grows a little (not under reduced motion) and dims.
Item {
    id: root

    property bool active: false
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    // The curve is chosen before the pose changes, so becoming active runs `press` and letting go
    // `release`.
    function pose() {
        growMotion.kind = fadeMotion.kind = active ? "press" : "release"
        holder.scale = active && !Motion3.reduced ? 1.06 : 1
        holder.opacity = active ? 0.86 : 1
    }
    onActiveChanged: pose()
    // The first pose is taken at once.
    property bool ready: false
    Component.onCompleted: { pose(); ready = true }
    Connections {
        target: Motion3
        function onReducedChanged() { root.pose() }
    }

    Item {
        id: holder
        anchors.fill: parent
        Behavior on scale { enabled: root.ready; Motion3Number { id: growMotion; kind: "press" } }
        Behavior on opacity { enabled: root.ready; Motion3Number { id: fadeMotion; kind: "press" } }
    }
}
