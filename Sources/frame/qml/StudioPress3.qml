import QtQuick
import Quillmar.Frame
import QtQuick.Templates as T

// The shared press style: a pressed button shrinks a little (not under reduced motion) and dims, going
// down along the press curve and coming back along the release spring.
T.AbstractButton {
    id: control

    padding: 0
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)

    scale: pressed && !Motion3.reduced ? 0.982 : 1
    opacity: pressed ? 0.84 : 1

    Behavior on scale { Motion3Number { kind: control.pressed ? "press" : "release" } }
    Behavior on opacity { Motion3Number { kind: control.pressed ? "press" : "release" } }
}
