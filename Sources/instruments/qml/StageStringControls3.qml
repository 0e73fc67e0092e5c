import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Instruments

// The guitar and bass controls: strum switch, chord menu (with the six per-string editors when not
// compact) and the first-fret menu. Placed in a row by the toolbar.
Row {
    id: row
    property QtObject stage
    property bool compact: true
    // Only the six per-string editors, as the compact toolbar's panel shows them.
    property bool editorsOnly: false
    spacing: 4

    StringControls3 { id: controls; stage: row.stage }

    Pad {
        objectName: "strumSwitch"
        visible: controls.strumShown && !row.editorsOnly
        text: controls.strumTitle
        on: controls.strum
        h: 25
        onClicked: controls.toggleStrum()
    }
    StudioMenuStyle3 {
        id: chordFace
        objectName: "chordMenu"
        visible: controls.chordShown && !row.editorsOnly
        text: controls.chordTitle
        symbol: "chevron.down"
        padding: 0
        menu: chordMenu
        contentItem: Face { text: chordFace.text; symbol: chordFace.symbol; h: 25 }
        Menu {
            id: chordMenu
            Repeater {
                model: controls.chordNames
                MenuItem { text: modelData; onTriggered: controls.chooseChord(modelData) }
            }
        }
    }
    Repeater {
        model: controls.chordShown && (!row.compact || row.editorsOnly) ? 6 : 0
        StudioMenuStyle3 {
            id: editor
            required property int index
            objectName: "chordString" + index
            text: controls.editorLabels[editor.index]
            padding: 0
            menu: stringMenu
            implicitHeight: 25
            implicitWidth: Math.max(22, label.implicitWidth + 12)
            contentItem: Text {
                id: label
                text: editor.text
                color: row.Skin.accent
                font.pixelSize: 13
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Menu {
                id: stringMenu
                Repeater {
                    model: 26
                    MenuItem {
                        text: index === 0 ? "×" : String(index - 1)
                        onTriggered: controls.setString(editor.index, index - 1)
                    }
                }
            }
        }
    }
    StudioMenuStyle3 {
        id: fretFace
        objectName: "fretMenu"
        visible: controls.fretShown && !row.editorsOnly
        text: controls.fretTitle
        padding: 0
        menu: fretMenu
        contentItem: Face { text: fretFace.text; h: 25 }
        Menu {
            id: fretMenu
            Repeater {
                model: 24
                MenuItem { text: String(index + 1); onTriggered: controls.chooseFret(index + 1) }
            }
        }
    }
}
