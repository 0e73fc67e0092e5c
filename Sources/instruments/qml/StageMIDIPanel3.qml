import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Instruments

// The MIDI keyboard panel: input and channel pickers, the audio output, the status and the two button rows.
Column {
    id: panel
    property PerformanceMIDI midi
    width: 265
    spacing: 14

    Row {
        width: parent.width
        Text {
            text: panel.midi.texts.title
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: panel.Skin.titleInk
            width: parent.width - done.width
        }
        Button { id: done; objectName: "midiDone"; text: panel.midi.texts.done; onClicked: panel.midi.showing = false }
    }
    ComboBox {
        objectName: "midiInput"
        width: parent.width
        enabled: !panel.midi.engaged
        model: panel.midi.sources
        textRole: "label"
        valueRole: "value"
        currentIndex: Math.max(0, indexOfValue(panel.midi.source))
        onActivated: panel.midi.chooseSource(currentValue)
    }
    ComboBox {
        objectName: "midiChannel"
        width: parent.width
        enabled: !panel.midi.engaged
        model: panel.midi.channels
        textRole: "label"
        valueRole: "value"
        currentIndex: Math.max(0, indexOfValue(panel.midi.channel))
        onActivated: panel.midi.chooseChannel(currentValue)
    }
    ComboBox {
        objectName: "stageOutput"
        visible: panel.midi.hasDesk
        width: parent.width
        enabled: panel.midi.outputEnabled
        model: panel.midi.outputRows
        textRole: "label"
        valueRole: "value"
        currentIndex: Math.max(0, indexOfValue(panel.midi.device))
        onActivated: panel.midi.chooseOutput(currentValue)
    }
    Text {
        objectName: "midiStatus"
        width: parent.width
        text: panel.midi.status
        wrapMode: Text.Wrap
        color: panel.Skin.titleInk
    }
    Text {
        visible: text.length > 0
        width: parent.width
        text: panel.midi.hint
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: panel.Skin.muted
    }
    Row {
        visible: panel.midi.pedal
        spacing: 6
        Symbol { name: "pianokeys"; color: panel.Skin.accent }
        Text { objectName: "midiPedal"; text: panel.midi.texts.pedal; color: panel.Skin.titleInk }
    }
    Row {
        spacing: 8
        visible: panel.midi.engaged
        Button { text: panel.midi.texts.disconnect; onClicked: panel.midi.disconnectInput() }
        Button { text: panel.midi.texts.allOff; onClicked: panel.midi.allNotesOff() }
    }
    Row {
        spacing: 8
        visible: !panel.midi.engaged
        Button { text: panel.midi.texts.refresh; onClicked: panel.midi.refresh() }
        Button { objectName: "midiConnect"; text: panel.midi.texts.connect; enabled: panel.midi.source !== 0; onClicked: panel.midi.connectChosen() }
    }
}
