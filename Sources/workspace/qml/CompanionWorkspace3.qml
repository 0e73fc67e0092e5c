import QtQuick
import Quillmar.Workspace

// The companion window's content: one routing session for the window's life, shown in the window form.
Item {
    id: content
    objectName: "audio.companionContent"
    implicitWidth: workspace.implicitWidth
    implicitHeight: workspace.implicitHeight
    // The application's quit guard: the window's session is put under it so a quit cannot lose its takes.
    property QtObject termination: null

    WindowSession3 { id: owner }
    onTerminationChanged: if (termination) termination.attach(owner.session, false)
    Component.onCompleted: if (termination) termination.attach(owner.session, false)
    LoopWorkspace3 {
        id: workspace
        anchors.fill: parent
        session: owner.session
        windowToolbar: true
    }
}
