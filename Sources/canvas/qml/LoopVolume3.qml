import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.AudioKit
import Quillmar.Studio

// The mute, gain and reset row of a card.
RowLayout {
    id: root

    property string title
    property real gain: 0
    property bool muted: false
    property color tint
    property string readout
    signal toggle()
    signal change(real value)
    signal drag(bool begin)

    function t(zh, en) { return StudioLanguage.english ? en : zh }

    spacing: 7
    AudioTool3 {
        objectName: "canvas.mute"
        icon: root.muted ? "speaker.slash.fill" : "speaker.wave.2.fill"
        title: root.title + (root.muted ? root.t(" · 取消静音", " · Unmute") : root.t(" · 静音", " · Mute"))
        highlighted: root.muted
        onAction: root.toggle()
    }
    AudioFader3 {
        objectName: "canvas.fader"
        Layout.fillWidth: true
        value: root.gain
        lower: -60
        upper: 12
        tint: root.muted ? AudioKit3.muted(Skin) : root.tint
        title: root.title + " · " + root.t("增益", "Gain")
        readout: root.readout
        onChange: value => root.change(value)
        onDrag: moving => root.drag(moving)
    }
    AbstractButton {
        objectName: "canvas.reset"
        Layout.preferredWidth: 65
        Layout.preferredHeight: 22
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: root.title + root.t(" · 重置增益", " · Reset gain")
        ToolTip.text: root.t("重置至 0 dB", "Reset to 0 dB")
        ToolTip.visible: hovered
        ToolTip.delay: 600
        onClicked: if (AudioWindowKey3.enabled) root.change(0)
        contentItem: Text {
            text: root.readout
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            color: Skin.muted
            font: Fonts.font("system", "medium", 12)
        }
        background: Item {}
    }
}
