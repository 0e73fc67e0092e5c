import QtQuick
import QtQuick.Controls
import Quillmar.Frame

// The review panel as the audio clip editor shows it: a modal sheet whose view comes from the registry,
// made while a panel is handed over. `shown` lets a test take the view away and make it again.
Item {
    id: root
    property string skin: "classic"
    required property QtObject panel
    property bool shown: true
    Skin.skin: skin
    width: 700
    height: 660

    Popup {
        objectName: "clip.transcription"
        anchors.centerIn: Overlay.overlay
        modal: true
        visible: root.panel !== null
        Loader {
            active: root.panel !== null && root.shown
            sourceComponent: RegisteredView3 {
                name: "AudioScorePanel3"
                properties: ({ panel: root.panel })
                width: implicitWidth
                height: implicitHeight
            }
        }
    }
}
