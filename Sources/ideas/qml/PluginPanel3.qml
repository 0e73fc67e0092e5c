import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Ideas

// The arrangement plug-ins of the ideas panel: install a JSON plug-in, switch plug-ins on and off,
// remove one after asking, and hand one (or the shipped example) to the owner's `preview` as plug-in
// JSON. The list is read again whenever the panel comes on screen.
Item {
    id: root
    objectName: "PluginPanel3"
    // The plug-in folder; empty for the user's own.
    property string library: ""
    property bool ready: false
    property var preview: null
    property bool expanded: true
    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    readonly property color secondary: Skin.isLight ? "#6b6b70" : "#a8a8ad"
    readonly property color red: Skin.isLight ? "#c4281c" : "#ff6b5e"
    readonly property QtObject model: panelModel

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 12

    PluginPanel3Model {
        id: panelModel
        library: root.library
    }
    Component.onCompleted: if (visible) panelModel.reload()
    onVisibleChanged: if (visible) panelModel.reload()

    function hand(json) {
        if (json !== "" && typeof root.preview === "function") root.preview(json)
    }

    component Caption: Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: root.secondary
    }
    component Selectable: TextEdit {
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font.pixelSize: 12
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 6
        spacing: 9

        // The disclosure.
        RowLayout {
            objectName: "plugins.disclosure"
            Layout.fillWidth: true
            spacing: 6
            Symbol {
                name: "chevron.right"
                color: root.secondary
                size: 11
                rotation: root.expanded ? 90 : 0
            }
            Symbol { name: "puzzlepiece.extension"; color: root.ink; size: 14 }
            Label {
                Layout.fillWidth: true
                text: root.t("编曲插件", "Arrangement plug-ins")
                color: root.ink
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            TapHandler { onTapped: root.expanded = !root.expanded }
        }

        ColumnLayout {
            objectName: "plugins.content"
            visible: root.expanded
            Layout.fillWidth: true
            Layout.bottomMargin: 6
            spacing: 9

            Caption {
                text: root.t("只处理所选音符。插件不能运行脚本、访问设备或写入工程。",
                             "Selected notes only. These plug-ins cannot run scripts, access devices or write projects.")
            }
            RowLayout {
                spacing: 8
                Pad {
                    objectName: "plugins.install"
                    text: root.t("安装 JSON 插件", "Install JSON plug-in")
                    onClicked: {
                        panelModel.importing = true
                        chooser.open()
                    }
                }
                Pad {
                    objectName: "plugins.refresh"
                    text: root.t("刷新", "Refresh")
                    onClicked: panelModel.reload()
                }
            }
            Pad {
                objectName: "plugins.example"
                text: root.t("试听内置示例 · Chamber Pulse", "Preview example · Chamber Pulse")
                enabled: root.ready
                onClicked: root.hand(panelModel.exampleJson())
            }
            Selectable {
                objectName: "plugins.problem"
                visible: panelModel.problem !== ""
                text: panelModel.problem
                color: root.red
            }
            Repeater {
                model: panelModel.rejected
                delegate: Caption {
                    required property string modelData
                    objectName: "plugins.rejected." + modelData
                    text: root.t("已忽略无效或冲突的文件 ", "Skipped invalid or conflicting file ") + modelData
                }
            }
            Repeater {
                model: panelModel.entries
                delegate: ColumnLayout {
                    id: entry
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 4
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Skin.isLight ? "#d6d6da" : "#3a3a3e"
                    }
                    Switch3 {
                        objectName: "plugins.switch." + entry.modelData.id
                        checked: entry.modelData.enabled
                        text: entry.modelData.title
                        font: Fonts.font("system", "semibold", 15)
                        ink: root.ink
                        onToggled: panelModel.setEnabled(entry.index, checked)
                    }
                    Selectable {
                        objectName: "plugins.id." + entry.modelData.id
                        text: entry.modelData.id
                        font.family: "monospace"
                        color: root.secondary
                    }
                    Caption {
                        objectName: "plugins.steps." + entry.modelData.id
                        text: panelModel.entries.length >= 0 ? panelModel.stepsText(entry.index, root.english) : ""
                    }
                    RowLayout {
                        spacing: 8
                        Pad {
                            objectName: "plugins.preview." + entry.modelData.id
                            text: root.t("生成插件试听", "Preview plug-in")
                            enabled: root.ready && entry.modelData.enabled
                            onClicked: root.hand(panelModel.pluginJson(entry.index))
                        }
                        Pad {
                            objectName: "plugins.remove." + entry.modelData.id
                            text: root.t("移除", "Remove")
                            // Its word in the warning colour: it deletes the plug-in's file.
                            Component.onCompleted: contentItem.foreground = Qt.binding(() => root.red)
                            onClicked: panelModel.askRemove(entry.index)
                        }
                    }
                }
            }
        }
    }

    StudioFileDialog3 {
        id: chooser
        objectName: "plugins.chooser"
        fileMode: FileDialog.OpenFile
        nameFilters: [root.t("JSON 插件 (*.json)", "JSON plug-ins (*.json)")]
        onAccepted: {
            panelModel.importing = false
            panelModel.install(selectedFile.toString())
        }
        onRejected: panelModel.importing = false
    }

    Connections {
        target: panelModel
        function onRemoveChanged() { if (panelModel.remove.name !== undefined) question.open() }
    }
    Dialog {
        id: question
        objectName: "plugins.question"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 340
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        title: root.t("移除编曲插件？", "Remove arrangement plug-in?")
        // In the skin of the panel it asks from: the overlay lies outside the panel's skin scope.
        palette.window: root.Skin.panel
        palette.windowText: root.ink
        background: Rectangle {
            objectName: "plugins.question.background"
            color: root.Skin.panel
            radius: root.Skin.radius
            border.color: root.Skin.outline
        }
        footer: DialogButtonBox {
            Skin.skin: root.Skin.skin
            Pad {
                objectName: "plugins.question.cancel"
                text: root.t("取消", "Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Pad {
                objectName: "plugins.question.remove"
                text: root.t("移除 ", "Remove ") + (panelModel.remove.name !== undefined ? panelModel.remove.name : "")
                // Its word in the warning colour: it deletes the plug-in's file.
                Component.onCompleted: contentItem.foreground = Qt.binding(() => root.red)
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    panelModel.confirmRemove()
                    question.close()
                }
            }
        }
        // Any other way out clears the question.
        onClosed: panelModel.dismissRemove()
    }
}
