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
    Pad {
        id: chordFace
        objectName: "chordMenu"
        visible: controls.chordShown && !row.editorsOnly
        text: controls.chordTitle
        symbol: "chevron.down"
        h: 25
        onClicked: chordMenu.popup(chordFace, 0, chordFace.height)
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
        StudioPress3 {
            id: editor
            required property int index
            objectName: "chordString" + index
            implicitHeight: 25
            implicitWidth: Math.max(22, label.implicitWidth + 12)
            Accessible.role: Accessible.Button
            Accessible.name: label.text
            contentItem: Text {
                id: label
                text: controls.editorLabels[editor.index]
                color: row.Skin.accent
                font.pixelSize: 13
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: stringMenu.popup(editor, 0, editor.height)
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
    Pad {
        id: fretFace
        objectName: "fretMenu"
        visible: controls.fretShown && !row.editorsOnly
        text: controls.fretTitle
        h: 25
        onClicked: fretMenu.popup(fretFace, 0, fretFace.height)
        Menu {
            id: fretMenu
            Repeater {
                model: 24
                MenuItem { text: String(index + 1); onTriggered: controls.chooseFret(index + 1) }
            }
        }
    }
}
