// The settings form, shown by the settings window and by the studio window's preferences sheet, each
// over its own model and history. Every switch, the picker and the skin chooser write through the
// history, so each change is one undoable step; the form's literals follow the stage's language flag.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

Control {
    id: form
    required property var preferences
    readonly property var history: preferences.history
    readonly property bool en: preferences.english
    readonly property color ink: Skin.isLight ? "#202739" : "white"

    objectName: "settings.formRoot"
    padding: 0
    Skin.skin: form.preferences.skin.value
    // The controls of the form take the skin's colours, also in dark skins.
    palette.window: Skin.base
    palette.windowText: form.ink
    palette.text: form.ink
    palette.base: Skin.surface
    palette.button: Skin.surface
    palette.buttonText: form.ink
    palette.highlight: Skin.accent

    Component.onCompleted: form.preferences.refresh()

    component Heading: Text {
        Layout.topMargin: 6
        textFormat: Text.PlainText
        color: form.ink
        opacity: 0.7
        font: Fonts.font("system", "semibold", 13)
    }

    component Setting: Switch {
        Layout.fillWidth: true
        implicitHeight: 30
        required property var setting
        Accessible.name: text
        checked: setting.value
        onToggled: setting.value = checked
    }

    // Rows of 30 to 32, 6 apart: the whole form, the session's output options last, fits the window's fixed
    // frame of 464 by 520.
    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 28
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 20
            y: 14
            width: form.width - 40
            spacing: 6

            EditFocus3 {
                key: EditFocus3.MusicEdits
                source: form.history
                scene: true
            }

            RowLayout {
                spacing: 8
                Pad {
                    objectName: "settings.undo"
                    text: form.history.title(false, StudioLanguage.english)
                    enabled: form.history.canUndo
                    onClicked: form.history.step(false)
                }
                Pad {
                    objectName: "settings.redo"
                    text: form.history.title(true, StudioLanguage.english)
                    enabled: form.history.canRedo
                    onClicked: form.history.step(true)
                }
            }

            Heading { text: form.en ? "Appearance and learning" : "外观与学习" }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: form.en ? "Language" : "语言"
                    color: form.ink
                    font: Fonts.font("system", "regular", 14)
                    textFormat: Text.PlainText
                }
                ComboBox {
                    id: language
                    objectName: "settings.language"
                    implicitHeight: 32
                    model: ["简体中文", "English"]
                    currentIndex: form.en ? 1 : 0
                    onActivated: (index) => { form.preferences.english = index === 1 }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "settings.skinTitle"
                    Layout.fillWidth: true
                    text: Skins.title(form.preferences.skin.value, form.en)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: form.ink
                    font: Fonts.font("system", "regular", 14)
                }
                SkinChooser {
                    objectName: "settings.skin"
                    skin: form.preferences.skin.value
                    english: form.en
                    compact: false
                    onChosen: (skin) => { form.preferences.skin.value = skin }
                }
            }
            Setting {
                objectName: "settings.tips"
                setting: form.preferences.showTips
                text: form.en ? "Show tips for the current tool" : "显示当前工具的小提示"
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Text {
                    Layout.fillWidth: true
                    text: form.en ? "Software Update" : "软件更新"
                    color: form.ink
                    font: Fonts.font("system", "regular", 14)
                    textFormat: Text.PlainText
                }
                Button {
                    objectName: "settings.updates"
                    implicitHeight: 32
                    text: form.en ? "Update Settings…" : "更新设置…"
                    onClicked: form.preferences.openWindow("studio.updates")
                }
            }

            Heading { text: form.en ? "Studio layout" : "制作台布局" }
            Setting {
                objectName: "settings.tightRows"
                setting: form.preferences.tightRows
                text: form.en ? "Compact tracks" : "紧凑音轨"
            }
            Setting {
                objectName: "settings.slimMixer"
                setting: form.preferences.slimMixer
                text: form.en ? "Slim mixer strips" : "窄混音通道"
            }

            Heading {
                objectName: "settings.session"
                visible: form.preferences.sessionShown
                text: form.en ? "Current session · Audio and export" : "当前会话 · 音频与导出"
            }
            RegisteredView3 {
                visible: form.preferences.sessionShown
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? Math.max(implicitHeight, 120) : 0
                name: "OutputOptions3"
                properties: ({ desk: form.preferences.desk, preferences: form.history, devices: [] })
            }
        }
    }
}
