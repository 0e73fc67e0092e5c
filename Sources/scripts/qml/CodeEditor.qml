// The score script editor: plain text in a monospaced 14 pt font with undo and no text help, over
// whatever the panel draws behind it. `text` is the draft; every edit goes back through `edited`, and a
// draft replaced from outside (an example, a file) replaces the whole text and scrolls to the top.
import QtQuick
import QtQuick.Controls
import Quillmar.Frame

ScrollView {
    id: editor

    property string text
    signal edited(string text)

    readonly property alias area: area

    clip: true
    onTextChanged: {
        if (area.text === editor.text) return
        area.text = editor.text
        area.cursorPosition = 0
        editor.ScrollBar.vertical.position = 0
        editor.ScrollBar.horizontal.position = 0
    }

    TextArea {
        id: area
        objectName: "scriptPanel.code"
        text: editor.text
        textFormat: TextEdit.PlainText
        font.family: "monospace"
        font.pointSize: 14
        font.weight: Font.Normal
        color: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
        selectionColor: Qt.alpha(Skin.accent, 0.4)
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhPreferLatin
        leftPadding: 5
        rightPadding: 5
        topPadding: 8
        bottomPadding: 8
        wrapMode: TextEdit.NoWrap
        selectByMouse: true
        persistentSelection: true
        background: null
        cursorDelegate: Rectangle {
            width: 2
            color: Skin.accent
            visible: area.cursorVisible
        }
        onTextChanged: if (text !== editor.text) editor.edited(text)
    }
}
