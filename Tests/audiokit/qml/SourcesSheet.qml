import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// The source picker hosted by name, as the routing window hosts it: `workspace.busID` stands for the
// window's state, `closed` counts dismissals and `open` says whether the host still shows the picker.
Rectangle {
    id: root

    property string skin: "classic"
    property QtObject session
    property int closed: 0
    property bool open: true
    property alias workspace: workspace

    width: 460
    height: 470
    Skin.skin: skin
    color: Skin.base

    QtObject {
        id: workspace
        property string busID: ""
    }

    RegisteredView3 {
        objectName: "host"
        anchors.centerIn: parent
        visible: root.open
        name: "AudioSources3"
        properties: ({ session: root.session, workspace: workspace, dismiss: () => { root.closed++; root.open = false } })
    }
}
