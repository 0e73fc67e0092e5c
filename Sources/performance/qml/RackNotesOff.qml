// All notes off.
import QtQuick
import Quillmar.Frame
import Quillmar.Studio

Pad {
    required property QtObject rack
    required property QtObject studio
    property real size: 44
    objectName: "stage.allNotesOff"
    symbol: "speaker.slash.fill"
    h: size
    Accessible.name: studio && studio.enMode ? "All notes off" : "全部松开"
    onClicked: rack.allNotesOff()
}
