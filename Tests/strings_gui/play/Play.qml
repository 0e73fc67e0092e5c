import QtQuick
import Quillmar.Frame
import Quillmar.Strings

Rectangle {
    id: root
    property QtObject stage
    property var pitches: []
    property string kind: "harp"
    color: "#202020"
    Skin.skin: "classic"

    Loader {
        anchors.fill: parent
        sourceComponent: root.kind === "keys" || root.kind === "kit" ? surface : board
    }
    Component {
        id: board
        StringBoardView3 { stage: root.stage; pitches: root.pitches }
    }
    Component {
        id: surface
        Item {
            Repeater {
                model: root.pitches
                Rectangle {
                    required property int index
                    x: index * parent.width / root.pitches.length; y: 0
                    width: parent.width / root.pitches.length - 2; height: parent.height
                    color: "#eeeeee"
                }
            }
            PlaySurface {
                id: play
                anchors.fill: parent
                stage: root.stage
                Component.onCompleted: root.kind === "kit" ? useKit() : useKeys(root.pitches, false)
            }
        }
    }
}
