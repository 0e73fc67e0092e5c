// The rig sheet: the rig editor for a track of the open project, over a stage model of the sheet's own
// whose sound follows the desk's output device. The presenting view sizes and frames it; `close` (by
// default, emptying the desk's sheet) is the editor's way out.
import QtQuick
import Quillmar.Frame
import Quillmar.Scripts

Item {
    id: sheet
    required property var desk
    property var view: null
    property var close: function() { if (sheet.desk) sheet.desk.sheet = "" }
    readonly property alias stage: local

    objectName: "RigSheet3"

    RigSheetStage3 {
        id: local
        desk: sheet.desk
    }
    Component.onCompleted: local.show()

    RegisteredView3 {
        objectName: "rigSheet.blueprint"
        anchors.fill: parent
        name: "Blueprint"
        properties: ({ studio: local.local, desk: sheet.desk, close: sheet.close })
    }
}
