import QtQuick
import Quillmar.Workspace

// The companion window's content: one routing session for the window's life, shown in the window form.
Item {
    id: content
    objectName: "audio.companionContent"
    implicitWidth: workspace.implicitWidth
    implicitHeight: workspace.implicitHeight

    WindowSession3 { id: owner }
    LoopWorkspace3 {
        id: workspace
        anchors.fill: parent
        session: owner.session
        windowToolbar: true
    }
}
