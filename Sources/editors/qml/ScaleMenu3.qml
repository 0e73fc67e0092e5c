import QtQuick
import QtQml
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Editors

// The scale guide's menu: off, follow the key signatures, or one tonic of one of four patterns.
Pad {
    id: face
    required property QtObject editor
    property bool english: false

    objectName: "notes.scale"
    symbol: "music.note.list"
    h: 30
    text: english ? "Scale" : "音阶"
    on: editor.scaleOn
    Accessible.description: english ? "Show a guide while keeping every pitch available." : "只显示音阶参考，仍可输入所有音高。"
    Accessible.name: { editor.caption; editor.hasSpans; editor.english; return editor.scaleMenuValue() }
    onClicked: menu.popup(face, 0, face.height)

    // The entry's checkmark: shown while the guide is that entry's mode.
    function mark(kind, tonic, pattern) {
        editor.caption; editor.scaleOn
        return editor.scaleChosen(kind, tonic, pattern) ? Symbols.source("checkmark", Skin.accent, "transparent") : ""
    }

    Menu {
        id: menu
        MenuItem { text: face.english ? "Off" : "关闭"; icon.source: face.mark(0, 0, 0); onTriggered: face.editor.chooseScale(0, 0, 0) }
        MenuItem { text: face.english ? "Follow key signature" : "跟随调号"; icon.source: face.mark(1, 0, 0); onTriggered: face.editor.chooseScale(1, 0, 0) }
        MenuSeparator {}
        MenuItem { enabled: false; text: face.english ? "Choose a tonic" : "手选主音" }
        Instantiator {
            model: 4
            delegate: Menu {
                id: patternMenu
                readonly property int pattern: index
                title: { face.editor.english; return face.editor.patternTitle(index) }
                Repeater {
                    model: 12
                    MenuItem {
                        text: face.editor.tonicName(index)
                        icon.source: face.mark(2, index, patternMenu.pattern)
                        onTriggered: face.editor.chooseScale(2, index, patternMenu.pattern)
                    }
                }
            }
            onObjectAdded: (i, object) => menu.insertMenu(4 + i, object)
            onObjectRemoved: (i, object) => menu.removeMenu(object)
        }
    }
}
