import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit

// One line for one routing source: its title and the buses it feeds, a fader for its gain on all buses,
// the readout that resets that gain, and its mute. The gain and mute are the source's trim; the strip is
// disabled while edits are not open. `source` is {kind, id, channel}.
RowLayout {
    id: strip

    property QtObject session
    property var source: ({})
    readonly property alias trim: model3
    readonly property bool english: StudioLanguage.english
    readonly property string muteTitle: model3.muted ? (english ? "Unmute source" : "取消音源静音")
                                                     : (english ? "Mute source" : "音源静音")

    objectName: "sourceStrip"
    spacing: 8
    AudioWindowKey3.enabled: model3.editsOpen

    LoopSourceStripModel3 {
        id: model3
        session: strip.session
        source: strip.source
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 2
        ToolTip.text: model3.title + " " + model3.destinations
        ToolTip.visible: titleHover.hovered
        ToolTip.delay: 600
        HoverHandler { id: titleHover }
        Text {
            objectName: "stripTitle"
            Layout.fillWidth: true
            text: model3.title
            font: AudioKit3.calloutBold
            color: AudioKit3.ink(strip.Skin)
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        Text {
            objectName: "stripDestinations"
            Layout.fillWidth: true
            text: model3.destinations
            font: AudioKit3.caption
            color: AudioKit3.muted(strip.Skin)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    AudioFader3 {
        objectName: "stripFader"
        Layout.preferredWidth: 100
        Layout.fillWidth: false
        Layout.alignment: Qt.AlignVCenter
        value: model3.gain
        lower: -60
        upper: 12
        tint: strip.Skin.track(4)
        title: model3.title + " · " + (strip.english ? "Source gain on all buses" : "所有总线的音源增益")
        readout: model3.readout
        onChange: v => model3.setGain(v)
        onDrag: begin => model3.drag(begin)
    }

    AbstractButton {
        id: reset
        objectName: "stripReset"
        Layout.preferredWidth: 69
        Layout.alignment: Qt.AlignVCenter
        hoverEnabled: true
        padding: 0
        enabled: AudioWindowKey3.enabled
        Accessible.name: model3.title + " · " + (strip.english ? "Reset source gain" : "重置音源增益")
        AudioTip3 {
            text: strip.english ? "Reset source gain to 0 dB" : "重置音源增益至 0 dB"
            over: reset.hovered
            pressed: reset.pressed
        }
        opacity: enabled ? 1 : 0.37
        contentItem: Text {
            text: model3.readout
            font: Fonts.font("monospaced", "regular", 12)
            color: AudioKit3.ink(strip.Skin)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Item {}
        onClicked: model3.reset()
    }

    AudioTool3 {
        objectName: "stripMute"
        Layout.alignment: Qt.AlignVCenter
        icon: model3.muted ? "speaker.slash.fill" : "speaker.wave.2.fill"
        title: strip.muteTitle
        highlighted: model3.muted
        Accessible.name: model3.title + " · " + strip.muteTitle
        onAction: model3.toggleMute()
    }
}
