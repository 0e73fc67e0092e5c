import QtQuick
import Quillmar.Frame

// A pressable button, a handle and a dimming cover, each at rest.
Item {
    width: 200
    height: 60
    StudioPress3 {
        objectName: "button"
        x: 20; y: 10; width: 60; height: 40
        contentItem: Rectangle { color: "white" }
    }
    Handle3 { objectName: "handle"; x: 100; y: 10; width: 30; height: 30; Rectangle { width: 30; height: 30; color: "white" } }
    Item {
        x: 140; width: 60; height: 60
        BehindWorkspace3 { objectName: "cover" }
    }
}
