import QtQuick
import Quillmar.Frame
import Quillmar.Recording

// The recording panel in one skin.
Item {
    id: root
    property string skin: "classic"
    required property QtObject panel
    // The shell's scene phase as the window's view carries it.
    property int phase: 0
    QtObject {
        id: shellView
        property int phase: root.phase
    }
    Skin.skin: skin
    width: 550
    height: 640
    CapturePanel3 {
        objectName: "sheet"
        anchors.fill: parent
        panel: root.panel
        view: shellView
    }
}
