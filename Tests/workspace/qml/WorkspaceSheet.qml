import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Workspace

// One workspace over the test's session, in either form, with an optional menu bar for the window form.
Item {
    id: sheet

    required property QtObject session
    property bool windowToolbar: true
    property string skin: "classic"
    property bool withMenuBar: false
    property int backs: 0
    property QtObject desk: null
    property int accepts: 0

    width: 880
    height: windowToolbar ? 436 : 480
    Skin.skin: skin

    LoopWorkspace3 {
        id: workspace
        objectName: "sheet.workspace"
        anchors.fill: parent
        session: sheet.session
        windowToolbar: sheet.windowToolbar
        menuBar: sheet.withMenuBar ? bar : null
        desk: sheet.desk
        done: function() { sheet.backs += 1 }
        accepted: function() { sheet.accepts += 1 }
    }
    MenuBar {
        id: bar
        objectName: "sheet.menuBar"
        visible: sheet.withMenuBar
        Menu { title: "File" }
    }
}
