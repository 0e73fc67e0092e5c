import QtQuick
import QtQuick.Controls
import Quillmar.Frame

// A labelled slider of one number of the chosen note. It shows a draft while dragged and commits once
// when the drag ends after a change.
Row {
    id: fader
    property string title
    property real value: 0
    property real from: 0
    property real to: 1
    property real step: 1
    property var next: undefined
    property real sliderWidth: 130
    // Everything but the slider, for a row that shares out its width.
    readonly property real labelWidth: label.implicitWidth + spacing
    signal commit(real value)

    readonly property real shown: next !== undefined ? next : value
    spacing: 4

    Text {
        id: label
        objectName: "faderText"
        anchors.verticalCenter: parent.verticalCenter
        text: fader.title + " " + fader.shown.toFixed(fader.step === 1 ? 0 : 1)
        color: Skin.accent
        font: Fonts.font("monospaced", "regular", 11)
    }
    Slider {
        id: slider
        width: fader.sliderWidth
        height: 30
        anchors.verticalCenter: parent.verticalCenter
        from: fader.from
        to: fader.to
        stepSize: fader.step
        value: fader.shown
        palette.dark: Skin.accent
        onMoved: fader.next = slider.value
        onPressedChanged: {
            if (pressed || fader.next === undefined) return
            const v = fader.next
            fader.next = undefined
            fader.commit(v)
        }
    }
}
