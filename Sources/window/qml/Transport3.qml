// The transport group: the readout of bar, time and metre (only the time when the full form does not fit
// the width it is given), rewind, play or stop, and record. While the desk renders before playing, the
// time shows the render's progress and play becomes stop. The arrangement holds the Space shortcut, once
// per window.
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
    readonly property bool en: view && view.studio ? view.studio.enMode : StudioLanguage.english
    readonly property var progress: desk ? desk.presentation.progress : undefined
    readonly property bool rendering: desk ? desk.presentation.rendering : false
    readonly property string progressText: rendering ? regions.progressText(progress) : ""
    readonly property bool busy: desk ? (desk.playing || rendering) : false
    readonly property string timeText: rendering ? progressText
                                                 : (regions.revision >= 0 ? regions.elapsedText() : "00:00")
    spacing: 5

    function toggle() {
        if (!transport.desk) return
        if (transport.busy) transport.desk.stop()
        else transport.desk.bounceKind("play")
    }

    // The readout: the first form that fits.
    Item {
        id: readoutBox
        Layout.fillWidth: true
        Layout.minimumWidth: shortForm.implicitWidth
        Layout.preferredWidth: fullForm.implicitWidth
        Layout.maximumWidth: fullForm.implicitWidth
        implicitHeight: 33
        readonly property bool full: width >= fullForm.implicitWidth
        readonly property bool classic: Skin.skin === "classic"
        readonly property font cellFont: Fonts.font(classic || Skin.skin === "celadon" ? "serif" : "rounded", "bold", 14)
        readonly property color ink: classic ? "#342112" : Skin.accent

        Item {
            id: fullForm
            objectName: "studio.readout"
            visible: readoutBox.full
            anchors.fill: parent
            implicitWidth: cells.implicitWidth + 20
            Readout { anchors.fill: parent; size: 14 }
            Row {
                id: cells
                anchors.centerIn: parent
                spacing: 9
                ClockCell3 {
                    objectName: "studio.readout.bar"
                    anchors.verticalCenter: parent.verticalCenter
                    template: "000"
                    value: transport.regions.revision >= 0 ? transport.regions.barText() : ""
                    font: readoutBox.cellFont
                    color: readoutBox.ink
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "·"
                    font: readoutBox.cellFont
                    color: readoutBox.ink
                    Accessible.ignored: true
                }
                ClockCell3 {
                    objectName: "studio.readout.time"
                    anchors.verticalCenter: parent.verticalCenter
                    template: "00:00"
                    value: transport.timeText
                    font: readoutBox.cellFont
                    color: readoutBox.ink
                }
                ClockCell3 {
                    objectName: "studio.readout.meter"
                    anchors.verticalCenter: parent.verticalCenter
                    template: "00/00"
                    value: transport.regions.revision >= 0 ? transport.regions.meterText() : ""
                    font: readoutBox.cellFont
                    color: readoutBox.ink
                }
            }
        }
        Item {
            id: shortForm
            objectName: "studio.readout.short"
            visible: !readoutBox.full
            anchors.fill: parent
            implicitWidth: shortCell.implicitWidth + 20
            Readout { anchors.fill: parent; size: 14 }
            ClockCell3 {
                id: shortCell
                anchors.centerIn: parent
                template: "00:00"
                value: transport.timeText
                font: readoutBox.cellFont
                color: readoutBox.ink
            }
        }
    }
    Pad {
        objectName: "studio.rewind"
        symbol: "backward.end.fill"
        h: 33
        Accessible.name: transport.en ? "Rewind" : "回到开头"
        onClicked: if (transport.desk) transport.desk.seek(0)
    }
    Item {
        implicitWidth: play.implicitWidth
        implicitHeight: play.implicitHeight
        Pad {
            id: play
            objectName: "studio.play"
            symbol: transport.busy ? "stop.fill" : "play.fill"
            on: true
            h: 34
            Accessible.name: transport.busy ? (transport.en ? "Stop" : "停止") : (transport.en ? "Play" : "播放")
            Accessible.description: transport.progressText
            onClicked: transport.toggle()
        }
        PlaybackNote3 {
            anchors.top: play.top
            anchors.right: play.right
            feedback: transport.desk ? transport.desk.playbackFeedback : null
            playing: transport.desk ? transport.desk.playing : false
            compact: false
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
}
