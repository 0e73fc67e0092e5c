// Play or stop, record, and the readout of bar, time and meter (its short form when the full one does
// not fit). The arrangement holds the Space shortcut, once per window.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

RowLayout {
    id: transport
    required property var view
    required property var desk
    required property StudioRegions3 regions
    property bool compact: false
    readonly property bool en: StudioLanguage.english
    readonly property bool busy: desk ? (desk.playing || desk.presentation.rendering) : false
    readonly property var progress: desk ? desk.presentation.progress : undefined
    spacing: 5

    function toggle() {
        if (!transport.desk) return
        if (transport.busy) transport.desk.stop()
        else transport.desk.bounceKind("play")
    }

    Item {
        implicitWidth: play.implicitWidth
        implicitHeight: play.implicitHeight
        Pad {
            id: play
            objectName: "studio.play"
            text: transport.desk && transport.desk.presentation.rendering && transport.progress !== undefined
                  ? transport.regions.progressText(transport.progress)
                  : (transport.compact ? "" : (transport.busy ? (transport.en ? "Stop" : "停止")
                                                               : (transport.en ? "Play" : "播放")))
            symbol: transport.busy ? "stop.fill" : "play.fill"
            on: true
            h: 33
            Accessible.name: transport.busy ? (transport.en ? "Stop" : "停止") : (transport.en ? "Play" : "播放")
            onClicked: transport.toggle()
        }
        PlaybackNote3 {
            anchors.centerIn: play
            feedback: transport.desk ? transport.desk.playbackFeedback : null
            playing: transport.busy
            compact: transport.compact
        }
    }
    Pad {
        objectName: "studio.record"
        text: transport.compact ? "" : (transport.en ? "Record" : "录音")
        symbol: "record.circle"
        h: 33
        Accessible.name: transport.en ? "Record" : "录音"
        onClicked: transport.view.perform("tool:record")
    }
    Item {
        id: readoutBox
        Layout.fillWidth: true
        Layout.minimumWidth: shortForm.implicitWidth
        Layout.preferredWidth: fullForm.implicitWidth
        implicitHeight: 33
        readonly property bool full: width >= fullForm.implicitWidth
        readonly property string bar: transport.regions.revision >= 0 ? transport.regions.barText() : ""
        readonly property string time: transport.regions.clockText(transport.desk ? transport.desk.cursor : 0)
        Readout {
            id: fullForm
            objectName: "studio.readout"
            visible: readoutBox.full
            anchors.fill: parent
            text: readoutBox.bar + " · " + readoutBox.time
        }
        Readout {
            id: shortForm
            visible: !readoutBox.full
            anchors.fill: parent
            text: readoutBox.bar
        }
    }
}
