// The audio companion's window; its routing workspace comes with the companion.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio

// Its standard controls (the save prompt's field, the dialogs, the sliders) take the skin's colours.
SkinnedWindow3 {
    id: window
    required property AudioTermination3 termination
    readonly property bool english: StudioLanguage.english

    objectName: "audio"
    title: "Velun Audio"
    width: 880
    height: 436
    minimumWidth: 720
    minimumHeight: 428
    visible: true

    // The routing workspace, registered by the library above the frame.
    RegisteredView3 {
        anchors.fill: parent
        name: "CompanionWorkspace3"
        title: window.english ? "Audio companion" : "音频伴侣"
    }

    onClosing: (close) => { close.accepted = window.termination.mayQuit() }
}
