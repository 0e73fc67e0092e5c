import QtQuick
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Instruments

// The stage as the performance desk will host it: the octave binding and the three flags.
Item {
    id: root
    property QtObject stage
    property string skinName: "candy"
    property int computerOctave: 4
    property bool focusedKeys: false
    property bool floatingPedals: false
    property bool compactStage: false
    width: 1000
    height: 440
    Skin.skin: skinName

    Loader {
        objectName: "host"
        anchors.fill: parent
        source: ViewRegistry3.url("Instrument")
        onLoaded: {
            item.studio = Qt.binding(() => root.stage)
            item.computerOctave = Qt.binding(() => root.computerOctave)
            item.focusedKeys = Qt.binding(() => root.focusedKeys)
            item.floatingPedals = Qt.binding(() => root.floatingPedals)
            item.compactStage = Qt.binding(() => root.compactStage)
        }
    }
}
