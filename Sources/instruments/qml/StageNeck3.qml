import QtQuick
import Quillmar.Frame
import Quillmar.Strings
import Quillmar.Instruments

// The guitar or bass: its drawn body over the track's keys, played like the keyboard.
Item {
    id: root
    property QtObject stage
    property QtObject model

    StrumBody3 {
        id: body
        width: parent.width
        height: Math.min(parent.height * 0.35, 120)
        bass: root.model ? root.model.track === 2 : false
    }
    InstrumentKeyboard3 {
        anchors.top: body.bottom
        width: parent.width
        height: parent.height - body.height
        model: root.model
        computerOctave: root.model ? root.model.computerOctave : 4
    }
}
