import QtQuick
import Quillmar.Frame

// The product name in coloured letters with a hard shadow; a change of skin recolours them along the
// palette curve. Read aloud as one element.
Item {
    id: root

    readonly property var letters: ["V", "E", "L", "U", "N"]
    readonly property font letterFont: Fonts.font("rounded", "black", 18)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 2

    Accessible.role: Accessible.StaticText
    Accessible.name: "Velun Studio"

    Row {
        id: row
        Repeater {
            model: root.letters
            Item {
                implicitWidth: letter.implicitWidth
                implicitHeight: letter.implicitHeight
                Accessible.ignored: true
                Text {
                    y: 2
                    text: modelData
                    font: root.letterFont
                    color: Skin.base
                    Behavior on color { Motion3Color { kind: "palette" } }
                    Accessible.ignored: true
                }
                Text {
                    id: letter
                    text: modelData
                    font: root.letterFont
                    color: (Skin.skin, Skin.wordmarkInk(index))
                    Behavior on color { Motion3Color { kind: "palette" } }
                    Accessible.ignored: true
                }
            }
        }
    }
}
