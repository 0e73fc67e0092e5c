// The edit-script sheet: a production script previewed against a copy of the open project, its changes
// in words, and Apply as one edit while the project is still the previewed one.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Scripts

FocusScope {
    id: sheet
    required property var desk
    property var view: null
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"

    objectName: "Script3"
    implicitWidth: 930
    implicitHeight: 680
    focus: true

    ScriptSheet3 {
        id: model
        desk: sheet.desk
    }

    Keys.onEscapePressed: model.close()
    Shortcut {
        sequence: "Escape"
        onActivated: model.close()
    }

    Rectangle {
        anchors.fill: parent
        color: Skin.isClassic ? Qt.rgba(29 / 255, 37 / 255, 33 / 255, 1) : Skin.panel
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 13

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Symbol { name: "chevron.left.forwardslash.chevron.right"; color: sheet.ink; size: 17 }
            Text {
                text: sheet.english ? "JavaScript editor" : "JavaScript 脚本"
                color: sheet.ink
                font: Fonts.font("default", "bold", 17)
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "script.close"
                text: sheet.english ? "Close" : "关闭"
                onClicked: model.close()
            }
        }

        Text {
            Layout.fillWidth: true
            text: sheet.english ? "Tracks and bars start at 0. One beat is a quarter note."
                                : "音轨与小节从 0 开始，时间以四分拍计。"
            color: Qt.alpha(sheet.ink, 0.6)
            font: Fonts.font("default", "regular", 12)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 6
            color: Skin.base
            ScrollView {
                anchors.fill: parent
                TextArea {
                    id: editor
                    objectName: "script.code"
                    text: model.code
                    enabled: !model.busy
                    textFormat: TextEdit.PlainText
                    font.family: "monospace"
                    font.pointSize: 14
                    color: sheet.ink
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    padding: 8
                    background: null
                    selectByMouse: true
                    onTextChanged: if (text !== model.code) model.code = text
                }
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 104
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            TextEdit {
                objectName: "script.message"
                width: sheet.width - 32
                text: model.message
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                horizontalAlignment: TextEdit.AlignLeft
                color: sheet.ink
                textFormat: TextEdit.PlainText
                font: Fonts.font("default", "regular", 13)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Pad {
                objectName: "script.preview"
                text: sheet.english ? "Preview changes" : "预览变更"
                symbol: "eye"
                h: 32
                enabled: !model.busy
                onClicked: model.preview()
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "script.apply"
                text: sheet.english ? "Apply" : "应用"
                symbol: "checkmark"
                on: true
                h: 32
                enabled: model.proposed && !model.busy
                onClicked: model.apply()
            }
        }
    }
}
