// The settings window: it hosts the window shell's settings form over the application's preferences
// model, whose history the two buttons of the form, Ctrl+Z / Ctrl+Shift+Z and the Edit menu's focused
// target step.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio

// The standard controls (the pickers' lists too) take the skin's colours, the highlighted entry's text
// readable on the accent, from the skinned window.
SkinnedWindow3 {
    id: window
    required property VelunApp app
    // Untyped: its type belongs to the window shell.
    readonly property QtObject preferences: app.preferences
    readonly property bool english: StudioLanguage.english

    objectName: "settings"
    title: english ? "Settings" : "设置"
    width: 464
    height: 520
    minimumWidth: 464
    minimumHeight: 520
    maximumWidth: 464
    maximumHeight: 520
    visible: false
    Skin.skin: window.preferences ? window.preferences.skin.value : window.app.skin.value
    palette.window: Skin.base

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
    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: window.close()
    }
    onVisibleChanged: if (!visible) window.app.returnToStudio()

    // The studio window's root gives the stage its desk right after that window's first frame, without a
    // signal: the session section is read again once it has.
    function readSession() {
        if (window.preferences && typeof window.preferences.refresh === "function") window.preferences.refresh()
    }
    Connections {
        target: window.app
        function onPaintedChanged() { Qt.callLater(window.readSession) }
    }

    Loader {
        id: form
        objectName: "settings.form"
        anchors.fill: parent
        Component.onCompleted: {
            if (window.preferences && window.app.preferencesForm.toString() !== "")
                setSource(window.app.preferencesForm, { preferences: window.preferences })
        }
    }
}
