import QtQuick
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Strings
import Quillmar.Instruments

// The instrument stage: a toolbar, the playable surface of the stage's track, the tone dials beside it
// when there is room, and a one-line playing hint.
Item {
    id: root
    property QtObject studio
    property int computerOctave: 4
    property bool focusedKeys: false
    property bool floatingPedals: false
    property bool compactStage: false
    // View state: the piano options and the floating pedals' switch start closed each time.
    property alias options: controls.options
    property alias pedals: controls.pedals
    readonly property alias controls: controls
    readonly property alias model: frameModel

    TrackedSetting3 { id: keyHints; key: "quillmar.piano.keyHints"; fallback: false }
    TrackedSetting3 { id: doubleLarge; key: "quillmar.piano.doubleLarge"; fallback: true }
    TrackedSetting3 { id: singleLarge; key: "quillmar.piano.singleLarge"; fallback: false }
    TrackedSetting3 { id: pinDials; key: "quillmar.piano.pinDials"; fallback: false }

    StageControls3 {
        id: controls
        stage: root.studio
        width: frameModel.surfaceWidth
        twoRows: frameModel.twoRows
        compactStage: root.compactStage
        floatingPedals: root.floatingPedals
        computerOctave: root.computerOctave
        // The octave belongs to the desk: written here, the host's binding carries it back.
        onComputerOctaveRequested: (octave) => root.computerOctave = octave
    }

    InstrumentModel3 {
        id: frameModel
        stage: root.studio
        width: Math.max(root.width - 2 * (root.compactStage ? 3 : 8), 0)
        height: Math.max(root.height - 2 * (root.compactStage ? 3 : 8), 0)
        computerOctave: root.computerOctave
        focusedKeys: root.focusedKeys
        floatingPedals: root.floatingPedals
        compactStage: root.compactStage
        showKeyHints: keyHints.value === true
        doubleLarge: doubleLarge.value === true
        singleLarge: singleLarge.value === true
        pinDials: pinDials.value === true
    }

    Rectangle {
        anchors.fill: parent
        radius: root.Skin.isCandy ? 18 : 10
        color: root.Skin.skin === "classic" ? (frameModel.classical ? Qt.rgba(13 / 255, 23 / 255, 19 / 255, 1)
                                                                    : Qt.rgba(23 / 255, 18 / 255, 17 / 255, 1))
                                            : root.Skin.panel
    }

    Column {
        id: stack
        x: frameModel.padding
        y: frameModel.padding
        width: root.width - 2 * frameModel.padding
        height: root.height - 2 * frameModel.padding
        spacing: frameModel.spacing

        StageToolbar3 {
            id: toolbar
            objectName: "toolbar"
            width: frameModel.surfaceWidth
            model: frameModel
            stage: root.studio
            controls: controls
            height: root.focusedKeys ? 0 : implicitHeight
            clip: true
            enabled: !root.focusedKeys
            visible: !root.focusedKeys
            Accessible.ignored: root.focusedKeys
        }

        Row {
            id: row
            spacing: 8
            width: stack.width
            height: Math.max(stack.height - toolbar.height - (hintLine.visible ? hintLine.height + stack.spacing : 0)
                             - stack.spacing, 1)

            Item {
                id: surface
                objectName: "surface"
                width: frameModel.surfaceWidth
                height: row.height
                clip: true
                Rectangle {
                    anchors.fill: parent
                    radius: root.Skin.isCandy ? 14 : 8
                    color: root.Skin.skin === "classic" ? "black" : root.Skin.base
                }
                Loader {
                    id: content
                    anchors.fill: parent
                    sourceComponent: frameModel.kind === "drums" ? drums
                                   : frameModel.kind === "neck" ? neck
                                   : frameModel.kind === "voice" ? voice
                                   : frameModel.kind === "board" ? board
                                   : keyboard
                }
            }

            Dials {
                objectName: "dials"
                visible: frameModel.dials
                width: visible ? 190 : 0
                height: row.height
                studio: root.studio
            }
        }

        Text {
            id: hintLine
            objectName: "hint"
            visible: frameModel.hint.length > 0
            width: stack.width
            text: frameModel.hint
            elide: Text.ElideRight
            font.pixelSize: 11
            color: root.Skin.muted
            maximumLineCount: 1
        }
    }

    Component {
        id: keyboard
        InstrumentKeyboard3 {
            objectName: "keyboard"
            model: frameModel
            computerOctave: root.computerOctave
        }
    }
    Component {
        id: drums
        StageDrums3 { objectName: "drums"; stage: root.studio }
    }
    Component {
        id: neck
        StageNeck3 { objectName: "neck"; stage: root.studio; model: frameModel }
    }
    Component {
        id: voice
        StageVoice3 { objectName: "voice"; stage: root.studio }
    }
    Component {
        id: board
        StringBoardView3 {
            objectName: "board"
            stage: root.studio
            pitches: frameModel.boardPitches
        }
    }
}
