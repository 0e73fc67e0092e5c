import QtQuick
import Quillmar.Frame
import Quillmar.Patterns

// The pattern editor alone, with or without a draft store, at a size the test sets.
Item {
    id: root
    property QtObject store: null
    property string text: ""
    property int w: 480
    property int h: 320
    width: w
    height: h
    StrudelEditor3 {
        anchors.fill: parent
        store: root.store
        text: root.text
        onEdited: (text) => root.text = text
    }
}
