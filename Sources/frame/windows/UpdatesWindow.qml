// The update window "studio.updates". Its panel comes with the updater.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillmar.Studio

ApplicationWindow {
    id: window
    required property VelunApp app
    readonly property bool english: StudioLanguage.english
    // Asked before an update is installed.
    property bool confirming: false

    objectName: "studio.updates"
    title: english ? "Software Update" : "软件更新"
    width: 490
    height: 540
    visible: false

    Label {
        objectName: "macUpdatePanel3.placeholder"
        anchors.centerIn: parent
        text: window.english ? "No update information yet" : "暂无更新信息"
    }

    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
    }
}
