import QtQuick
import Quillmar.Frame

// An undo or redo symbol that bounces each time `step` changes; never under reduced motion.
Symbol {
    id: root

    property int step: 0
    // Drawn on a panel button: dimmed with its face while the button itself is disabled.
    opacity: parent && !parent.enabled && parent.parent && parent.parent.enabled ? 0.4 : 1

    onStepChanged: if (!Motion3.reduced) bounce.restart()

    // A bounce at 1.1 times the usual speed: up quickly, back along the release spring.
    SequentialAnimation {
        id: bounce
        NumberAnimation { target: root; property: "scale"; to: 1.22; duration: 110 / 1.1; easing.type: Easing.OutQuad }
        Motion3Number { target: root; property: "scale"; to: 1; kind: "release" }
    }
}
