import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit
import Quillmar.Companion

// The quick panel as the companion's tray window shows it.
Rectangle {
    id: root

    property QtObject session
    property string skin: "candy"
    property bool standalone: true
    property int windowRequests: 0
    property int quitRequests: 0

    width: 388
    height: Math.max(200, panel.implicitHeight)
    Skin.skin: skin
    AudioWindowKey3.audioWindow3: standalone
    color: Skin.base

    AudioQuickMenu3 {
        id: panel
        session: root.session
        onOpenWindow: root.windowRequests++
        onQuitRequested: root.quitRequests++
    }
}
