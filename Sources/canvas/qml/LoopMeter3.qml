import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// A bus's level meter: lit segments in the companion's own window, a masked gradient capsule elsewhere.
// It follows the levels by itself, so a level never redraws the card around it.
Item {
    id: root

    property var model
    property int bus: 0
    readonly property bool standalone: AudioWindowKey3.audioWindow3
    property var segments: []
    property real fraction: 0

    function refresh() {
        if (!model) return
        fraction = model.meterFraction(bus)
        segments = standalone ? model.meter(bus, width) : []
    }
    implicitHeight: standalone ? 6 : 5
    height: implicitHeight
    Accessible.ignored: true
    onWidthChanged: refresh()
    onStandaloneChanged: refresh()
    Component.onCompleted: refresh()
    Connections {
        target: root.model
        function onLevelsChanged() { root.refresh() }
        function onCardsChanged() { root.refresh() }
    }

    // By count: a new level recolours the segments that change instead of making every one anew.
    Repeater {
        model: root.segments.length
        Rectangle {
            required property int index
            objectName: "canvas.meterSegment"
            readonly property var segment: root.segments[index] ?? ({})
            x: segment.x ?? 0
            width: segment.width ?? 0
            height: root.height
            radius: 1
            color: segment.lit ? segment.color : AudioKit3.inkAt(Skin, 0.18)
        }
    }
    Rectangle {
        visible: !root.standalone
        anchors.fill: parent
        radius: height / 2
        color: AudioKit3.inkAt(Skin, 0.14)
        Item {
            width: parent.width * root.fraction
            height: parent.height
            clip: true
            Rectangle {
                width: root.width
                height: root.height
                radius: height / 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Skin.track(2) }
                    GradientStop { position: 0.5; color: Skin.track(0) }
                    GradientStop { position: 1; color: "#ff3b30" }
                }
            }
        }
    }
}
