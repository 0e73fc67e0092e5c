import QtQuick
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Companion

// The studio's routing sheet: the routing workspace over a session of its own for this presentation,
// over the open project. Done closes it; accepted closes it and then, on a later turn, calls `accept`.
Item {
    id: root

    property QtObject desk
    property var accept
    property var close

    readonly property bool dismissible: host.item ? host.item.dismissible : true

    function dismiss() { if (typeof root.close === "function") root.close() }

    objectName: "embeddedAudio"

    EmbeddedSession3 {
        id: owner
        desk: root.desk
    }

    RegisteredView3 {
        id: host
        objectName: "embeddedAudio.workspace"
        anchors.fill: parent
        name: "LoopWorkspace3"
        properties: owner.session ? ({
            session: owner.session,
            windowToolbar: false,
            desk: root.desk,
            done: function() { root.dismiss() },
            accepted: function() {
                root.dismiss()
                if (typeof root.accept === "function") Qt.callLater(root.accept)
            }
        }) : ({})
    }
}
