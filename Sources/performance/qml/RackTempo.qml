// The tempo row: one BPM down and up, the tempo editor, the meter, the loop range and the undo pair.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

RowLayout {
    id: row
    required property QtObject rack
    required property QtObject studio
    spacing: 4

    Pad {
        objectName: "stage.tempoDown"
        symbol: "minus"
        h: 32
        Accessible.name: "−"
        onClicked: row.rack.tempoBy(-1)
    }
    StudioPress3 {
        objectName: "stage.tempo"
        Accessible.role: Accessible.Button
        Accessible.name: row.rack.tempo
        onClicked: row.rack.openTempo()
        contentItem: Readout { text: row.rack.tempo; size: 14 }
    }
    Pad {
        objectName: "stage.tempoUp"
        symbol: "plus"
        h: 32
        Accessible.name: "+"
        onClicked: row.rack.tempoBy(1)
    }
    Label {
        text: "4/4"
        opacity: 0.7
    }
    Pad {
        objectName: "stage.loopRange"
        text: row.rack.loopRange
        symbol: "repeat"
        h: 32
        onClicked: row.rack.openLoop()
    }
    RackHistory {
        rack: row.rack
        studio: row.studio
    }
}
