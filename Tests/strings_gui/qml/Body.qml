import QtQuick
import Quillmar.Strings

Item {
    property bool bass: false
    width: 600
    height: 120
    StrumBody3 {
        anchors.fill: parent
        bass: parent.bass
    }
}
