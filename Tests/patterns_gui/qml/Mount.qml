import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// The workspace as the studio window mounts it: found by name, given the desk and the window's view.
Item {
    id: root
    required property QtObject desk
    property QtObject view: QtObject { property var patterns: null }
    // The window keeps the workspace mounted under a hidden cover while it shows the arrangement.
    property bool shown: true
    width: 1300
    height: 840
    Item {
        anchors.fill: parent
        visible: root.shown
        RegisteredView3 {
            objectName: "mount"
            anchors.fill: parent
            name: "StrudelPanel3"
            properties: ({ desk: root.desk, view: root.view })
        }
    }
}
