import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// The workspace as the studio window mounts it: found by name, given the desk and the window's view.
Item {
    id: root
    required property QtObject desk
    property QtObject view: QtObject { property var patterns: null }
    width: 1300
    height: 840
    RegisteredView3 {
        objectName: "mount"
        anchors.fill: parent
        name: "StrudelPanel3"
        properties: ({ desk: root.desk, view: root.view })
    }
}
