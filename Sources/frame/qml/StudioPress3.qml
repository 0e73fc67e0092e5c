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

    // A disabled control shows no press.
    readonly property bool pressShown: pressed && enabled
    // The curve is chosen before the pose changes: with both bound to `pressed`, the animation could
    // start on the curve of the previous change.
    function pose() {
        pressMotion.kind = fadeMotion.kind = pressShown ? "press" : "release"
        scale = pressShown && !Motion3.reduced ? 0.982 : 1
        opacity = pressShown ? 0.84 : 1
    }
    onPressShownChanged: pose()
    // A tooltip says what the control would do: once it is pressed (an action taken, a menu or a popup on
    // its way), the tooltip goes and comes back only when the pointer comes over the control again.
    onPressedChanged: if (pressed) T.ToolTip.hide()

    // A control the keys reached (Tab) takes Space before the window's play key, and Enter as well; one
    // last clicked leaves Space to play.
    function activate() {
        T.ToolTip.hide()
        if (checkable) {
            toggle()
            toggled()
        }
        clicked()
    }
    Keys.onShortcutOverride: (event) => event.accepted = visualFocus && event.key === Qt.Key_Space
                                                         && event.modifiers === Qt.NoModifier
    Keys.onReturnPressed: (event) => { event.accepted = visualFocus; if (visualFocus) activate() }
    Keys.onEnterPressed: (event) => { event.accepted = visualFocus; if (visualFocus) activate() }
    Connections {
        target: Motion3
        function onReducedChanged() { control.pose() }
    }

    Behavior on scale { Motion3Number { id: pressMotion; kind: "press" } }
    Behavior on opacity { Motion3Number { id: fadeMotion; kind: "press" } }
}
