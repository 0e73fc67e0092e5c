import QtQuick
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Strings
import Quillmar.Instruments

// The guitar or bass neck: the drawn body over the fretboard, the strings that vibrate, the labels and
// held notes, and the play surface that plucks what a drag crosses.
Item {
    id: root
    property QtObject stage
    property QtObject model

    Loader {
        width: parent.width
        height: board.bodyHeight
        sourceComponent: board.electric ? electricBody : acousticBody
    }
    Component { id: electricBody; ElectricBody3 {} }
    Component { id: acousticBody; StrumBody3 { bass: root.model ? root.model.track === 2 : false } }

    NeckCanvas3 {
        id: board
        objectName: "neckBoard"
        anchors.fill: parent
        stage: root.stage
        skin: root.Skin.skin
    }
    StringLayer3 {
        id: strings
        anchors.fill: parent
        reduced: ReduceMotion3.reduced
    }
    NeckCanvas3 {
        objectName: "neckLabels"
        anchors.fill: parent
        stage: root.stage
        skin: root.Skin.skin
        labels: true
    }
    PlaySurface {
        id: play
        objectName: "neckSurface"
        anchors.fill: parent
        stage: root.stage
    }
    Component.onCompleted: board.attach(play, strings)
}
