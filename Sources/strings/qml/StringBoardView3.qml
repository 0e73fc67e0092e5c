import QtQuick
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Strings

// A plucked-string board of the stage's track: artwork, vibrating strings and the play surface, with one
// accessible button per string zone whose press plucks it.
Item {
    id: root
    property QtObject stage
    property var pitches: []

    StringBoardLayers3 {
        id: layers
        objectName: "layers"
        anchors.fill: parent
        stage: root.stage
        pitches: root.pitches
        skin: root.Skin.skin
        reduced: ReduceMotion3.reduced
    }

    Repeater {
        model: layers.elements
        delegate: Item {
            required property var modelData
            required property int index
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            Accessible.role: Accessible.Button
            Accessible.name: modelData.label
            Accessible.onPressAction: layers.activate(index)
        }
    }
}
