import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit
import Quillmar.Workspace

// The routing workspace of the companion window over the test's session, with the companion's panels
// registered as the program registers them.
Item {
    id: root

    property QtObject session
    property string skin: "candy"
    property bool standalone: true

    width: 880
    height: 520
    Skin.skin: skin
    AudioWindowKey3.audioWindow3: standalone

    LoopWorkspace3 {
        anchors.fill: parent
        session: root.session
        windowToolbar: root.standalone
    }
}
