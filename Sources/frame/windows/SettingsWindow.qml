// The settings window: the skin and the three studio switches, every change one step of the window's
// setting history, stepped by the two buttons at the top, Ctrl+Z / Ctrl+Shift+Z and the Edit menu's
// focused target.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio

ApplicationWindow {
    id: window
    required property VelunApp app
    readonly property StudioPreferences3 preferences: app.preferences
    readonly property PreferenceHistory3 history: preferences.history
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? "#202739" : "white"

    objectName: "settings"
    title: english ? "Settings" : "设置"
    width: 464
    height: 520
    minimumWidth: 464
    minimumHeight: 520
    maximumWidth: 464
    maximumHeight: 520
    visible: false
    Skin.skin: window.preferences.skin.value
    color: Skin.base
    palette.window: Skin.base
    palette.windowText: window.ink
    palette.text: window.ink
    palette.buttonText: window.ink
    palette.highlight: Skin.accent

    EditCommands3 {
        id: editCommands
        window: window
        english: window.english
    }
    Shortcut {
        sequence: "Ctrl+Z"
        onActivated: editCommands.shortcut(false)
    }
    Shortcut {
        sequence: "Ctrl+Shift+Z"
        onActivated: editCommands.shortcut(true)
    }
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
    }

    component Heading: Text {
        Layout.topMargin: 8
        textFormat: Text.PlainText
        color: window.ink
        opacity: 0.7
        font: Fonts.font("system", "semibold", 13)
    }

    component Setting: Switch {
        Layout.fillWidth: true
        // A tracked setting: the switch writes through it and shows what it holds (also after undo).
        required property TrackedSetting3 setting
        Accessible.name: text
        checked: setting.value
        onToggled: setting.value = checked
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10

        EditFocus3 {
            key: EditFocus3.MusicEdits
            source: window.history
            scene: true
        }

        RowLayout {
            spacing: 8
            Pad {
                objectName: "settings.undo"
                text: window.history.title(false, window.english)
                enabled: window.history.canUndo
                opacity: enabled ? 1 : 0.45
                onClicked: window.history.step(false)
            }
            Pad {
                objectName: "settings.redo"
                text: window.history.title(true, window.english)
                enabled: window.history.canRedo
                opacity: enabled ? 1 : 0.45
                onClicked: window.history.step(true)
            }
        }

        Heading {
            text: window.english ? "Appearance and learning" : "外观与学习"
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "settings.skinTitle"
                Layout.fillWidth: true
                text: Skins.title(window.preferences.skin.value, window.english)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: window.ink
                font: Fonts.font("system", "regular", 14)
            }
            SkinChooser {
                objectName: "settings.skin"
                skin: window.preferences.skin.value
                english: window.english
                compact: false
                onChosen: (skin) => { window.preferences.skin.value = skin }
            }
        }
        Setting {
            objectName: "settings.tips"
            setting: window.preferences.showTips
            text: window.english ? "Show tips for the current tool" : "显示当前工具的小提示"
        }

        Heading {
            text: window.english ? "Studio layout" : "制作台布局"
        }
        Setting {
            objectName: "settings.tightRows"
            setting: window.preferences.tightRows
            text: window.english ? "Compact tracks" : "紧凑音轨"
        }
        Setting {
            objectName: "settings.slimMixer"
            setting: window.preferences.slimMixer
            text: window.english ? "Slim mixer strips" : "窄混音通道"
        }

        Item { Layout.fillHeight: true }
    }
}
