// The tray icon's panel: the quick menu in a frameless window placed by the icon.
import QtQuick
import QtQuick.Window
import Quillmar.Frame
import Quillmar.AudioKit
import Quillmar.Companion

SkinnedWindow3 {
    id: panel
    required property AudioCompanion3 companion

    objectName: "audio.quickPanel"
    title: "Velun Audio"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: quick.width
    height: Math.max(1, quick.implicitHeight)
    Skin.skin: panel.companion.skin.value
    // The companion's own form of the views.
    AudioWindowKey3.audioWindow3: true

    AudioQuickMenu3 {
        id: quick
        height: panel.height
        session: panel.companion.session
        onOpenWindow: {
            panel.hide()
            panel.companion.openWindow()
        }
        onQuitRequested: {
            panel.hide()
            panel.companion.quit()
        }
    }
}
