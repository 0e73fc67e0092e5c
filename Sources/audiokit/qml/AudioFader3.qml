import QtQuick
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.AudioKit

// The audio windows' fader: a capsule track, a tinted fill up to the knob, a zero mark when the range
// spans 0, and a round knob. The pointer sets the value absolutely and every move reports `change`;
// `drag(true)` and `drag(false)` enclose each drag exactly once. Left and right step it while focused.
AudioFaderItem3 {
    id: root

    property color tint: AudioKit3.highlight(Skin)
    readonly property bool standalone: AudioWindowKey3.audioWindow3
    property bool moving: false
    readonly property bool hovering: hit.containsMouse

    kitEnabled: AudioWindowKey3.enabled
    implicitWidth: 145
    implicitHeight: 26
    height: 26
    Layout.minimumWidth: 54
    Layout.preferredWidth: 145
    Layout.fillWidth: true
    activeFocusOnTab: true
    Accessible.role: Accessible.Slider
    Accessible.name: title

    function moveTo(x) {
        if (!kitEnabled) return
        if (!moving) {
            moving = true
            root.drag(true)
        }
        root.change(pointerValue(x))
    }
    function finish() {
        if (!moving) return
        moving = false
        root.drag(false)
    }

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Left && event.key !== Qt.Key_Right) return
        event.accepted = true
        stepBy(event.key === Qt.Key_Right)
    }
    onVisibleChanged: if (!visible) finish()
    Component.onDestruction: finish()

    readonly property real trackHeight: standalone ? 4 : 5

    Rectangle {
        y: (root.height - height) / 2
        width: root.width
        height: root.trackHeight
        radius: height / 2
        color: AudioKit3.inkAt(root.Skin, root.standalone ? 0.17 : 0.13)
    }
    Rectangle {
        objectName: "faderFill"
        y: (root.height - height) / 2
        width: root.knobOffset + 7
        height: root.trackHeight
        radius: height / 2
        gradient: Gradient {
            GradientStop { position: 0; color: AudioKit3.lift(root.tint) }
            GradientStop { position: 1; color: root.tint }
        }
    }
    Rectangle {
        objectName: "faderZero"
        visible: root.hasZeroMark
        x: root.zeroMark
        y: (root.height - height) / 2
        width: 1.5
        height: 9
        radius: 0.75
        color: AudioKit3.inkAt(root.Skin, 0.55)
    }
    Item {
        objectName: "faderKnob"
        x: root.knobOffset
        y: (root.height - height) / 2
        width: 14
        height: 14
        scale: root.moving || root.hovering ? 1.14 : 1
        Rectangle {
            x: -0.5
            y: 1
            width: 15
            height: 15
            radius: 7.5
            color: Qt.rgba(0, 0, 0, 0.16)
        }
        Rectangle {
            y: 1
            width: 14
            height: 14
            radius: 7
            color: Qt.rgba(0, 0, 0, 0.16)
        }
        Rectangle {
            anchors.fill: parent
            radius: 7
            color: "white"
            border.width: 0.6
            border.color: Qt.rgba(0, 0, 0, 0.12)
        }
    }
    // The focus outline, drawn over everything.
    Rectangle {
        objectName: "faderFocus"
        anchors.fill: parent
        visible: root.activeFocus
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: root.tint
    }

    MouseArea {
        id: hit
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.LeftButton
        propagateComposedEvents: true
        onPressed: mouse => root.moveTo(mouse.x)
        onPositionChanged: mouse => { if (pressed) root.moveTo(mouse.x) }
        onReleased: root.finish()
        onCanceled: root.finish()
    }
}
