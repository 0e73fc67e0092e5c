import QtQuick
import Quillmar.Frame

// A fader whose owner writes every move back, counting the drags it was told about.
Item {
    id: owner
    property real level: 0.25
    property int begins: 0
    property int writes: 0
    width: 140
    height: 40

    Fader {
        objectName: "fader"
        width: 116
        value: owner.level
        onBegin: owner.begins += 1
        onMoved: (v) => { owner.writes += 1; owner.level = v }
    }
}
