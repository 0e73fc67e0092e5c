// The audio companion's window; its routing workspace comes with the companion.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillmar.Studio

ApplicationWindow {
    id: window
    required property AudioTermination3 termination
    readonly property bool english: StudioLanguage.english

    objectName: "audio"
    title: "Velun Audio"
    width: 640
    height: 420
    visible: true

    Label {
        anchors.centerIn: parent
        text: window.english ? "Audio companion" : "音频伴侣"
        font.pixelSize: 20
    }

    onClosing: (close) => { close.accepted = window.termination.mayQuit() }
}
