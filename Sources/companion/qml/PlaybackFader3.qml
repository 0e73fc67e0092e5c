import QtQuick
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit

// One application's volume: the mute tool, the fader (0 to 1, no step) and its percentage.
RowLayout {
    id: root

    required property var row
    required property QtObject view
    // The row's colour; none (transparent) takes track 2.
    property color tint: "transparent"

    spacing: 6

    AudioTool3 {
        objectName: "mute." + root.row.id
        icon: root.row.muteIcon
        title: root.row.muteTitle
        highlighted: root.row.muted
        onAction: root.view.toggleMute(root.row.id)
    }
    AudioFader3 {
        objectName: "fader." + root.row.id
        Layout.fillWidth: true
        lower: 0
        upper: 1
        value: root.row.gain
        title: root.row.faderTitle
        readout: root.row.readout
        tint: root.row.muted ? AudioKit3.muted(Skin) : root.tint.a > 0 ? root.tint : Skin.track(2)
        onChange: value => root.view.setGain(root.row.id, value)
        onDrag: moving => root.view.dragGain(root.row.id, moving)
    }
    Text {
        objectName: "readout." + root.row.id
        Layout.preferredWidth: 38
        text: root.row.readout
        font: AudioKit3.caption
        color: AudioKit3.muted(Skin)
        horizontalAlignment: Text.AlignRight
    }
}
