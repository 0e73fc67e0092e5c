import QtQuick
import QtQuick.Controls
import Quillmar.Workspace

// The embedded workspace presented as a sheet whose close policy follows `dismissible`.
Item {
    id: root

    required property QtObject session
    property bool windowToolbar: false
    property QtObject desk: null
    property int accepts: 0

    width: 920
    height: 560

    Dialog {
        id: presenter
        objectName: "presenter"
        visible: true
        modal: true
        width: 880
        height: 480
        padding: 0
        closePolicy: workspace.dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose
        contentItem: LoopWorkspace3 {
            id: workspace
            objectName: "sheet.workspace"
            session: root.session
            windowToolbar: false
            desk: root.desk
        }
    }
}
