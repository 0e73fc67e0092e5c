// The update window "studio.updates": the update panel in the stored skin.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio

ApplicationWindow {
    id: window
    required property VelunApp app
    readonly property bool english: StudioLanguage.english

    objectName: "studio.updates"
    title: english ? "Software Update" : "软件更新"
    width: 490
    height: 540
    minimumWidth: 430
    minimumHeight: 370
    visible: false
    Skin.skin: window.app.skin.value
    color: Skin.base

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

    MacUpdatePanel3 {
        objectName: "macUpdatePanel3"
        anchors.fill: parent
        updates: window.app.updates
        skin: window.app.skin.value
    }
}
