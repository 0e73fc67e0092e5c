// The stage's score script panel: a JavaScript score or an ABC tune, written here or opened from a file,
// run against the stage song on Apply. Opening a file or taking the example only replaces a draft; the
// drafts outlive the panel. `studio` is the stage model; the panel closes itself by emptying its sheet.
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Desk
import Quillmar.Scripts

Item {
    id: panel
    property var studio: null
    // Labels follow the stage's language; the message and title go through the label table.
    readonly property bool en: studio ? studio.enMode : StudioLanguage.english
    readonly property bool english: StudioLanguage.english
    readonly property alias model: model
    function tr(zh, eng) { return panel.en ? eng : zh }

    objectName: "ScriptPanel"
    implicitWidth: 690
    implicitHeight: 570

    ScriptPanelModel {
        id: model
        studio: panel.studio
    }
    // A panel taken off the screen abandons its run.
    Component.onDestruction: model.cancel()

    Rectangle {
        anchors.fill: parent
        color: Skin.base
        gradient: Skin.isClassic ? classicGradient : null
        Gradient {
            id: classicGradient
            GradientStop { position: 0; color: "#302C27" }
            GradientStop { position: 1; color: "#1A1715" }
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 15
        spacing: 10

        // 1. Header.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Symbol { name: "chevron.left.forwardslash.chevron.right"; color: Skin.accent; size: 17 }
            Text {
                text: panel.tr("脚本编曲", "Score editor")
                color: Skin.titleInk
                font: Fonts.font("default", "bold", 17)
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "scriptPanel.title"
                Layout.maximumWidth: panel.width * 0.45
                text: StudioLanguage.english ? StudioLanguage.label(model.title, true) : model.title
                color: Skin.isLight ? Skin.muted : Qt.alpha(Skin.titleInk, 0.6)
                font: Fonts.font("default", "regular", 15)
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Pad {
                objectName: "scriptPanel.close"
                symbol: "xmark"
                h: 30
                Accessible.name: panel.tr("关闭", "Close")
                onClicked: model.close()
            }
        }

        // 2. Tools: one row when it fits, else the switch over a sideways strip of the file buttons.
        Item {
            id: tools
            Layout.fillWidth: true
            enabled: !model.running
            readonly property bool wide: width >= 245 + 8 + wideFiles.implicitWidth
            implicitHeight: wide ? Math.max(languageWide.height, wideFiles.implicitHeight)
                                 : languageNarrow.height + 8 + 35

            LanguageSwitch { id: languageWide; visible: tools.wide; width: 245 }
            Row {
                id: wideFiles
                visible: tools.wide
                anchors.right: parent.right
                spacing: 5
                FileButtons { }
            }

            Column {
                visible: !tools.wide
                width: parent.width
                spacing: 8
                LanguageSwitch { id: languageNarrow; width: Math.min(245, parent.width) }
                Strip {
                    objectName: "scriptPanel.strip"
                    width: parent.width
                    height: 35
                    Row { spacing: 5; FileButtons { } }
                }
            }
        }

        // 3. Hint.
        Text {
            Layout.fillWidth: true
            enabled: !model.running
            text: model.abc ? panel.tr("ABC 会替换全部音符，并将旋律写入钢琴轨。", "ABC replaces all notes with a piano score.")
                            : panel.tr("脚本会修改当前工程。示例会替换全部音符，每小节 16 格。",
                                       "Scripts edit this project. The example replaces all notes. Each bar has 16 steps.")
            color: Skin.accent
            font: Fonts.font("default", "regular", 14)
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        // 4. Editor, made anew for each language so its undo never crosses into the other draft.
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 90
            enabled: !model.running
            radius: Skin.radius
            color: Skin.isClassic ? Qt.rgba(18 / 255, 18 / 255, 17 / 255, 1) : Skin.panel
            border.width: 1
            border.color: Qt.alpha(Skin.outline, 0.55)
            Loader {
                id: editorLoader
                x: 5
                y: 5
                width: parent.width - 10
                height: parent.height - 10
                readonly property bool language: panel.model.abc
                onLanguageChanged: { active = false; active = true }
                sourceComponent: CodeEditor {
                    objectName: "scriptPanel.editor"
                    text: panel.model.text
                    onEdited: (value) => { panel.model.text = value }
                }
            }
        }

        // 5. Message.
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: 58
            visible: model.message !== ""
            TextEdit {
                objectName: "scriptPanel.message"
                width: column.width
                text: StudioLanguage.english ? StudioLanguage.label(model.message, true) : model.message
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.family: "monospace"
                font.pointSize: 11
                color: Skin.isLight ? Qt.rgba(155 / 255, 48 / 255, 36 / 255, 1) : Qt.rgba(1, 158 / 255, 133 / 255, 1)
            }
        }

        // 6. Actions.
        RowLayout {
            Layout.fillWidth: true
            visible: model.running
            spacing: 8
            BusyIndicator { implicitWidth: 22; implicitHeight: 22; running: model.running }
            Text {
                text: panel.tr("正在生成乐谱…", "Building score…")
                color: Skin.titleInk
                font: Fonts.font("default", "regular", 14)
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "scriptPanel.stop"
                text: panel.tr("取消", "Cancel")
                h: 32
                onClicked: model.cancel()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: !model.running
            spacing: 8
            Pad {
                objectName: "scriptPanel.cancel"
                text: panel.tr("取消", "Cancel")
                h: 32
                onClicked: model.close()
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
            Pad {
                objectName: "scriptPanel.apply"
                text: panel.tr("仅应用", "Apply")
                h: 32
                enabled: model.canApply
                onClicked: model.run(false)
            }
            Pad {
                objectName: "scriptPanel.play"
                text: panel.tr("应用并试听", "Apply & play")
                symbol: "play.fill"
                on: true
                h: 32
                enabled: model.canApply
                onClicked: model.run(true)
            }
        }
    }

    component LanguageSwitch: Row {
        objectName: "scriptPanel.language"
        Accessible.name: panel.tr("脚本语言", "Language")
        height: 29
        Pad {
            objectName: "scriptPanel.javascript"
            width: parent.width / 2
            text: "JavaScript"
            on: !model.abc
            h: 29
            onClicked: model.abc = false
        }
        Pad {
            objectName: "scriptPanel.abc"
            width: parent.width / 2
            text: panel.tr("ABC 乐谱", "ABC notation")
            on: model.abc
            h: 29
            onClicked: model.abc = true
        }
    }

    component FileButtons: Row {
        spacing: 5
        Pad {
            objectName: "scriptPanel.example"
            text: panel.tr("示例", "Example")
            symbol: "music.note"
            h: 29
            onClicked: model.example()
        }
        Pad {
            objectName: "scriptPanel.open"
            text: panel.tr("打开", "Open")
            symbol: "folder"
            h: 29
            ToolTip.visible: hovered
            ToolTip.text: ".abc / .js"
            onClicked: opener.open()
        }
        Pad {
            objectName: "scriptPanel.export"
            text: panel.tr("导出", "Export")
            symbol: "square.and.arrow.up"
            h: 29
            onClicked: {
                saver.defaultFilename = model.exportName
                saver.isPresented = true
            }
        }
    }

    StudioFileDialog3 {
        id: opener
        objectName: "scriptPanel.opener"
        title: panel.tr("打开", "Open")
        fileMode: FileDialog.OpenFile
        nameFilters: [panel.tr("所有文件 (*)", "All files (*)")]
        onAccepted: model.read(decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, "")))
    }

    ExportFile3Dialog {
        id: saver
        item: model.exportFile
        onCompletion: (location, error) => error !== "" ? model.failed(error) : model.exported(saver.nameOf(location))
    }

    Dialog {
        id: confirmation
        objectName: "scriptPanel.confirm"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 380
        closePolicy: Popup.CloseOnEscape
        title: panel.tr("替换编辑器中的草稿？", "Replace the editor draft?")
        contentItem: Label {
            objectName: "scriptPanel.confirm.text"
            wrapMode: Text.Wrap
            text: panel.en ? "The current " + model.pendingName + " draft will be replaced. Files never run automatically."
                           : "将覆盖现有 " + model.pendingName + " 草稿，文件不会自动运行。"
        }
        footer: DialogButtonBox {
            Button {
                objectName: "scriptPanel.confirm.cancel"
                text: panel.tr("取消", "Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "scriptPanel.confirm.replace"
                text: panel.tr("替换草稿", "Replace draft")
                palette.buttonText: "#C0392B"
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: model.confirm()
            }
        }
        onRejected: model.dismiss()
        onClosed: model.dismiss()
    }
    Connections {
        target: model
        function onPendingChanged() { model.asking ? confirmation.open() : confirmation.close() }
    }
}
