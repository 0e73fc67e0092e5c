import QtQuick
import Quillmar.Frame

// Layers and an arrival whose keys settle while the sheet is made (its completion writes them).
Item {
    id: sheet
    width: 200
    height: 100
    property int key: 0
    property bool shown: false
    // Another input of the layers' key binding: each write evaluates it again, to the same key.
    property int other: 0
    Component.onCompleted: {
        sheet.key = 1
        sheet.shown = true
    }
    StudioLayers3 {
        key: sheet.other >= 0 ? sheet.key : -1
        kind: "navigation"
        Rectangle { objectName: "layered"; width: 20; height: 20; color: "pink" }
    }
    Arrival3 {
        x: 100
        width: 50
        height: 50
        shown: sheet.shown
        Rectangle { objectName: "arriving"; width: 20; height: 20; color: "teal" }
    }
}
