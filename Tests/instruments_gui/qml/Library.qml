import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// The library as the stage's panel host will show it for the word "library": found by its registered name.
Item {
    id: root
    property QtObject stage
    property string skinName: "candy"
    width: 560
    height: 600
    Skin.skin: skinName

    Rectangle { anchors.fill: parent; color: Skin.base }
    RegisteredView3 {
        objectName: "host"
        anchors.fill: parent
        name: "InstrumentLibrary"
        properties: ({ studio: root.stage })
    }
}
