import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// Faders to drive: one plain (its kit flag switchable), one in a Loader, one inside a Flickable.
Item {
    id: root

    property var log: []
    property real value: 0.5
    property real lower: 0
    property real upper: 1
    property var increment: undefined
    property bool kitOn: true
    property bool loaded: true
    property int parentKeys: 0
    property real loadedValue: 0

    width: 420
    height: 320
    Keys.onPressed: event => root.parentKeys++

    Item {
        anchors.fill: parent
        AudioWindowKey3.enabled: root.kitOn

        AudioFader3 {
            objectName: "fader"
            x: 20
            y: 20
            width: 145
            value: root.value
            lower: root.lower
            upper: root.upper
            increment: root.increment
            title: "Gain"
            readout: value.toFixed(2) + " dB"
            onChange: v => { root.log.push("c" + v); root.value = v }
            onDrag: moving => root.log.push(moving ? "d+" : "d-")
        }
    }

    Loader {
        objectName: "loader"
        x: 20
        y: 70
        active: root.loaded
        sourceComponent: AudioFader3 {
            objectName: "loadedFader"
            width: 145
            value: root.loadedValue
            title: "Loaded"
            onChange: v => root.loadedValue = v
            onDrag: moving => root.log.push(moving ? "L+" : "L-")
        }
    }

    Flickable {
        objectName: "flick"
        x: 20
        y: 120
        width: 300
        height: 120
        contentWidth: 900
        contentHeight: 600
        AudioFader3 {
            objectName: "flickFader"
            x: 10
            y: 20
            width: 200
            title: "Inside"
            onChange: v => { root.log.push("f" + v); value = v }
            onDrag: moving => root.log.push(moving ? "F+" : "F-")
        }
    }
}
