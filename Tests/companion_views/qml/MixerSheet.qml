import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// The app mixer hosted by name, as the routing workspace hosts it, in either form.
Rectangle {
    id: root

    property QtObject session
    property string skin: "candy"
    property bool standalone: true
    property bool shown: true

    width: 880
    height: 436
    Skin.skin: skin
    AudioWindowKey3.audioWindow3: standalone
    color: Skin.base

    RegisteredView3 {
        objectName: "host"
        anchors.fill: parent
        visible: root.shown
        name: "AppMixerPanel3"
        properties: ({session: root.session})
    }
}
