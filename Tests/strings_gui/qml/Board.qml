import QtQuick
import Quillmar.Frame
import Quillmar.Strings

Item {
    id: root
    property QtObject stage
    property var pitches: []
    property string skinName: "candy"
    width: 1000
    height: 440
    Skin.skin: skinName

    StringBoardView3 {
        objectName: "board"
        anchors.fill: parent
        stage: root.stage
        pitches: root.pitches
    }
}
