// The settings window: the four settings, every change undoable through "Undo setting".
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Quillmar.Studio

ApplicationWindow {
    id: window
    required property VelunApp app
    readonly property StudioPreferences3 preferences: app.preferences
    readonly property bool english: StudioLanguage.english

    objectName: "settings"
    title: english ? "Settings" : "设置"
    width: 520
    height: 460
    visible: false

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

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        EditFocus3 {
            key: EditFocus3.MusicEdits
            source: window.preferences.history
            scene: true
        }

        Label {
            text: window.english ? "Theme" : "皮肤"
            font.bold: true
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: window.preferences.skins(window.english)
                delegate: Button {
                    required property var modelData
                    text: modelData.title
                    checkable: true
                    checked: window.preferences.skin.value === modelData.raw
                    onClicked: window.preferences.skin.value = modelData.raw
                }
            }
        }
        CheckBox {
            text: window.english ? "Show tips" : "显示提示"
            checked: window.preferences.showTips.value
            onToggled: window.preferences.showTips.value = checked
        }
        CheckBox {
            text: window.english ? "Tight track rows" : "紧凑音轨行"
            checked: window.preferences.tightRows.value
            onToggled: window.preferences.tightRows.value = checked
        }
        CheckBox {
            text: window.english ? "Slim mixer" : "窄调音台"
            checked: window.preferences.slimMixer.value
            onToggled: window.preferences.slimMixer.value = checked
        }
        Item { Layout.fillHeight: true }
    }
}
