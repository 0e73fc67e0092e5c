import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Instruments

// The stage's toolbar: the MIDI keyboard, the guitar's pedals, the instrument's own group and the
// trailing options, chosen by instrument and width. Too wide a row scrolls rather than wraps.
Item {
    id: root
    property QtObject model
    property QtObject stage
    required property StageControls3 controls
    // The window's phase, active unless the host says otherwise.
    property bool active: true
    readonly property real h: controls.buttonHeight
    readonly property real surfaceWidth: controls.width
    readonly property string group: controls.group
    implicitHeight: h + 4

    PerformanceMIDI {
        id: midi
        stage: root.stage
        active: root.active
    }

    Strip {
        id: strip
        anchors.fill: parent

        Row {
            id: bar
            // Centred in the strip's padded band: the row is as tall as its tallest control, which may
            // be less than the toolbar's height.
            y: Math.max(0, (strip.height - 4 - height) / 2)
            spacing: root.controls.spacing

            // Slot 1: the MIDI keyboard.
            Pad {
                id: midiButton
                objectName: "midiButton"
                visible: root.controls.midiShown
                text: root.controls.midiCompact ? "" : "MIDI"
                symbol: midi.symbol
                on: midi.connected
                h: root.h
                Accessible.name: (root.controls.english ? "MIDI keyboard" : "MIDI 键盘")
                Accessible.description: midi.label
                onClicked: midi.open()
            }

            // Slot 2: the guitar's pedals, floating or on the desk.
            Pad {
                id: pedalsButton
                objectName: "pedalsButton"
                visible: root.controls.track === 1
                text: root.surfaceWidth < 425 ? "" : (root.controls.english ? "Pedals" : "效果器")
                symbol: "switch.2"
                on: root.controls.pedalsOn
                h: 28
                Accessible.name: (root.controls.english ? "Pedals" : "效果器")
                onClicked: root.controls.pressPedals()
            }

            // Slot 3, narrow piano: size, voice from 680, practice from 850, and the options behind "More".
            StagePianoSize3 {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.group === "narrowPiano" || (root.group === "piano" && !root.controls.practiceRunning)
                controls: root.controls
            }
            StageVoiceMenu3 {
                visible: (root.group === "narrowPiano" && root.surfaceWidth >= 680)
                         || (root.group === "piano" && !root.controls.practiceRunning)
                controls: root.controls
            }
            Pad {
                objectName: "practiceButton"
                visible: (root.group === "narrowPiano" && root.surfaceWidth >= 850)
                         || (root.group === "piano" && !root.controls.practiceRunning)
                text: (root.controls.english ? "Practice" : "练一句")
                symbol: "ear"
                h: root.group === "narrowPiano" ? root.h : 28
                enabled: !root.controls.busy
                onClicked: root.controls.startPractice()
            }
            Pad {
                id: pianoMore
                objectName: "pianoMore"
                visible: root.group === "narrowPiano"
                text: root.surfaceWidth < 410 ? "" : (root.controls.english ? "More" : "更多")
                symbol: "ellipsis.circle"
                on: root.controls.options
                h: root.h
                Accessible.name: (root.controls.english ? "Piano sound, key hints and practice" : "音色、键位与练习")
                onClicked: root.controls.options = true
            }
            // Slot 3, wide piano or a running game: the key letters.
            Pad {
                objectName: "keyHintsButton"
                visible: root.group === "piano"
                text: (root.controls.english ? "Key hints" : "电脑键位")
                symbol: root.controls.keyHints ? "checkmark" : "keyboard"
                on: root.controls.keyHints
                h: 28
                Accessible.name: (root.controls.english ? "Show computer keys on the piano" : "在钢琴上显示电脑键位")
                Accessible.description: root.controls.keyHints ? (root.controls.english ? "On" : "开") : (root.controls.english ? "Off" : "关")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                onClicked: root.controls.toggleKeyHints()
            }
            // Slot 3, compact: the strings or the name with the key modes, then "More".
            StageStringControls3 {
                objectName: "stringControls"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.group === "compact" && (root.controls.track === 1 || root.controls.track === 2)
                stage: root.stage
                compact: true
            }
            Text {
                objectName: "compactName"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.group === "compact" && root.controls.track !== 1 && root.controls.track !== 2
                         && !(root.stage && root.stage.full)
                text: root.model ? root.model.instrumentName : ""
                color: root.Skin.accent
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            StageKeyMode3 {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.group === "compact" && root.controls.track !== 1 && root.controls.track !== 2
                         && root.controls.track !== 3
                controls: root.controls
            }
            Pad {
                id: instrumentMore
                objectName: "instrumentMore"
                visible: root.group === "compact"
                text: root.surfaceWidth < 460 ? "" : (root.controls.english ? "More" : "更多")
                symbol: "ellipsis.circle"
                on: root.controls.options
                h: root.h
                Accessible.name: (root.controls.english ? "More instrument controls" : "更多乐器控制")
                onClicked: root.controls.options = true
            }
            // Slot 3, wide instruments: the nameplate.
            Text {
                objectName: "nameplate"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.group === "nameplate"
                text: root.model ? root.model.nameplate : ""
                color: root.Skin.accent
                font.pixelSize: 15
                font.weight: Font.Black
                font.letterSpacing: 1.3
                font.family: root.Skin.isCandy ? "Noto Sans"
                             : root.model && root.model.classical ? "Noto Serif CJK SC" : font.family
            }

            // Slot 4: the game's range, or the options with the pin on the piano.
            Text {
                objectName: "practiceRange"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.controls.trailing === "practiceRange"
                text: root.controls.practiceRange
                color: root.Skin.muted
                font.pixelSize: 11
            }
            StageInstrumentOptions3 {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.controls.trailing === "options"
                controls: root.controls
                stage: root.stage
            }
            Pad {
                objectName: "pinButton"
                visible: root.controls.trailing === "options" && root.controls.track === 0
                symbol: root.controls.pinDials ? "pin.fill" : "pin"
                on: root.controls.pinDials
                h: 28
                Accessible.name: (root.controls.english ? "Pin tone dials" : "固定音色旋钮")
                Accessible.description: root.controls.pinDials ? (root.controls.english ? "On" : "开") : (root.controls.english ? "Off" : "关")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                onClicked: root.controls.togglePin()
            }
        }
    }

    Popup {
        objectName: "midiPanel"
        visible: midi.showing
        y: root.height
        margins: 8
        padding: 12
        onClosed: midi.showing = false
        background: Rectangle { color: root.Skin.panel; radius: 10; border.color: root.Skin.outline }
        StageMIDIPanel3 { midi: midi }
    }

    Popup {
        objectName: "pedalsPopover"
        visible: root.controls.pedals
        parent: pedalsButton
        y: pedalsButton.height
        margins: 8
        padding: 8
        onClosed: root.controls.pedals = false
        background: Rectangle { color: root.Skin.panel; radius: 10; border.color: root.Skin.outline }
        RegisteredView3 {
            objectName: "pedalsPopover.board"
            name: "Pedalboard"
            // The popover sizes (and keeps itself inside the window) by its content's implicit size: the
            // board's frame, whatever the view inside asks for.
            implicitWidth: root.controls.pedalboardWidth
            implicitHeight: 182
            width: implicitWidth
            height: implicitHeight
            properties: ({ studio: root.stage })
        }
    }

    Popup {
        objectName: "optionsPopover"
        visible: root.controls.options
        parent: root.group === "compact" ? instrumentMore : pianoMore
        y: parent ? parent.height : 0
        // Kept inside the window, so a button near the right edge still shows its whole panel.
        margins: 8
        padding: 12
        onClosed: root.controls.options = false
        background: Rectangle { color: root.Skin.panel; radius: 10; border.color: root.Skin.outline }
        Loader {
            sourceComponent: root.group === "compact" ? instrumentPanel : pianoPanel
        }
    }

    Component {
        id: pianoPanel
        StagePianoOptions3 { controls: root.controls }
    }

    // The compact layout's "More": name, the six string editors while strumming, octave, velocity, tone.
    Component {
        id: instrumentPanel
        Column {
            objectName: "instrumentPanel"
            spacing: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.model ? root.model.instrumentName : ""
                color: root.Skin.accent
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            StageStringControls3 {
                objectName: "panelStringEditors"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.controls.track === 1 && root.stage && root.stage.strum
                stage: root.stage
                compact: false
                editorsOnly: true
            }
            StageKeyControls3 {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.controls.track !== 3
                controls: root.controls
            }
            StageVelocity3 {
                anchors.horizontalCenter: parent.horizontalCenter
                controls: root.controls
            }
            Pad {
                objectName: "panelTone"
                anchors.horizontalCenter: parent.horizontalCenter
                text: (root.controls.english ? "Tone" : "音色")
                symbol: "slider.horizontal.3"
                h: 30
                onClicked: root.controls.openTone()
            }
        }
    }
}
