import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// A bus's level meter: lit segments in the companion's own window, a masked gradient capsule elsewhere.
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

    Repeater {
        model: root.segments
        Rectangle {
            required property var modelData
            x: modelData.x
            width: modelData.width
            height: root.height
            radius: 1
            color: modelData.lit ? modelData.color : AudioKit3.inkAt(Skin, 0.18)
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
