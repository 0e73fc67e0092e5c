import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame

// The labelled horizontal fader of the project panels: a drag writes only the draft, and the value goes
// to `send` once, when the drag ends. A press without movement sends nothing.
RowLayout {
    id: fader
    property string name
    property real value: 0
    property real from: 0
    property real to: 1
    property var draft: undefined
    signal send(real value)
    readonly property real shown: draft === undefined ? value : draft

    spacing: 6
    Text {
        Layout.preferredWidth: 68
        text: fader.name
        font.pixelSize: 13
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        elide: Text.ElideRight
        color: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    }
    Slider {
        id: slider
        Layout.fillWidth: true
        Layout.minimumWidth: 116
        from: fader.from
        to: fader.to
        value: fader.shown
        Accessible.name: fader.name
        onMoved: fader.draft = value
        onPressedChanged: if (!pressed && fader.draft !== undefined) {
            const v = fader.draft
            fader.draft = undefined
            fader.send(v)
        }
    }
    Text {
        Layout.preferredWidth: 55
        horizontalAlignment: Text.AlignRight
        text: fader.shown.toFixed(2)
        font.pixelSize: 13
        font.family: "DejaVu Sans Mono"
        color: Skin.accent
    }
}
