import QtQuick
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Companion

// The studio's routing sheet: the routing workspace over a session of its own for this presentation,
// over the open project. Done closes it; accepted closes it and then, on a later turn, calls `accept`.
// Under the studio's quit guard, each show puts this presentation's session in its care, so quitting the
// studio cannot lose what the session records or holds.
Item {
    id: root

    property QtObject desk
    property var accept
    property var close
    property QtObject audioTermination3: null

    readonly property bool dismissible: host.item ? host.item.dismissible : true

    function dismiss() { if (typeof root.close === "function") root.close() }
    function guard() {
        if (root.visible && root.audioTermination3 && owner.session) root.audioTermination3.attach(owner.session, true)
    }
    onVisibleChanged: guard()
    Component.onCompleted: guard()

    objectName: "embeddedAudio"

    EmbeddedSession3 {
        id: owner
        desk: root.desk
        onSessionChanged: root.guard()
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
