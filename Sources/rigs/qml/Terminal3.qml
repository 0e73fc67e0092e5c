import QtQuick
import Quillmar.Frame

// The input or output terminal, 108 × 92 world points: its symbol, name and the source or output level.
Item {
    id: terminal

    required property var editor
    required property string key
    required property color colour
    readonly property bool input: key === "in"
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"

    objectName: "terminal." + key
    width: 108
    height: 92
    x: { editor.revision; return editor.screenX(key) - width / 2 }
    y: { editor.revision; return editor.screenY(key) - height / 2 }
    scale: editor.zoom
    transformOrigin: Item.Center
    z: editor.moving === key ? 3 : 1

    Rectangle {
        anchors.fill: parent
        radius: 11
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.tint(Skin.isClassic ? "#2A2C30" : Skin.surface, Qt.rgba(terminal.colour.r, terminal.colour.g, terminal.colour.b, 0.22)) }
            GradientStop { position: 1; color: Skin.isClassic ? "#141517" : Skin.panel }
        }
        border.color: Qt.rgba(terminal.colour.r, terminal.colour.g, terminal.colour.b, 0.8)
        border.width: 1
    }
    Column {
        anchors.centerIn: parent
        spacing: 4
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: terminal.input ? "guitars" : "speaker.wave.2.fill"
            size: 20
            color: terminal.colour
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: { terminal.editor.revision; return terminal.editor.title(terminal.key) }
            color: terminal.ink
            font: Fonts.font("system", "bold", 13)
        }
        Text {
            objectName: "terminal.detail"
            anchors.horizontalCenter: parent.horizontalCenter
            text: { terminal.editor.revision; return terminal.input ? terminal.editor.sourceText() : terminal.editor.outputText() }
            color: terminal.colour
            font: Fonts.font("monospaced", "regular", 10)
        }
    }
    NodeHandle3 {
        anchors.fill: parent
        editor: terminal.editor
        key: terminal.key
    }
}
