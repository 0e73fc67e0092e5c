// The desk's transport row: rewind, play, record, loop, metronome, the stage undo pair and the clock.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

RowLayout {
    id: row
    required property QtObject rack
    required property QtObject studio
    property bool shortRow: false
    property bool showClock: true
    property real size: 38
    readonly property bool en: studio ? studio.enMode : false
    readonly property bool running: studio ? studio.running : false
    readonly property bool rec: studio ? studio.rec : false

    spacing: 5

    Pad {
        objectName: "stage.rewind"
        visible: !row.shortRow
        symbol: "backward.end.fill"
        h: row.size
        Accessible.name: row.en ? "Rewind" : "回到开头"
        onClicked: row.rack.rewind()
    }
    Pad {
        id: play
        objectName: "stage.play"
        symbol: row.running ? "pause.fill" : "play.fill"
        on: true
        h: row.size
        Accessible.name: row.running ? (row.en ? "Stop" : "停止") : (row.en ? "Play" : "播放")
        onClicked: row.rack.togglePlay()
        PlaybackNote3 {
            anchors.centerIn: parent
            feedback: row.rack.playbackFeedback
            playing: row.running && !row.rec
            compact: row.size === 44
        }
    }
    StudioPress3 {
        objectName: row.rec ? "stage.stop-recording" : "stage.record"
        Accessible.role: Accessible.Button
        Accessible.name: row.rec ? (row.en ? "Stop recording" : "停止录音") : (row.en ? "Record" : "录音")
        onClicked: row.rack.record()
        contentItem: Face {
            on: row.rec
            h: row.size
            Symbol {
                anchors.centerIn: parent
                name: row.rec ? "stop.fill" : "record.circle"
                color: "red"
                size: 22
            }
        }
    }
    Pad {
        objectName: "stage.loop"
        visible: !row.shortRow
        symbol: "repeat"
        on: row.rack.loop
        h: row.size
        Accessible.name: row.en ? "Loop" : "循环"
        onClicked: row.rack.toggleLoop()
    }
    Pad {
        objectName: "stage.metronome"
        visible: !row.shortRow
        symbol: "metronome"
        on: row.studio ? row.studio.metro : false
        h: row.size
        Accessible.name: row.en ? "Metronome" : "节拍器"
        onClicked: row.rack.toggleMetronome()
    }
    RackHistory {
        visible: row.studio ? row.studio.full && row.size < 44 : false
        rack: row.rack
        studio: row.studio
    }
    Readout {
        objectName: "stage.clock"
        visible: row.showClock
        size: 18
        text: ""
        implicitWidth: cell.implicitWidth + 20
        ClockCell3 {
            id: cell
            anchors.centerIn: parent
            template: "00.0.0"
            value: row.rack.clock
            font.pixelSize: 18
            font.family: "monospace"
        }
    }
}
