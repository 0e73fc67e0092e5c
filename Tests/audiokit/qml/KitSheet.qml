import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.AudioKit

// Every control of the kit in one look, for the screenshots.
Rectangle {
    id: root

    property string skin: "candy"
    property bool standalone: false
    property string iconApp: ""

    width: 760
    height: 560
    Skin.skin: skin
    AudioWindowKey3.audioWindow3: standalone
    color: Skin.base

    Column {
        x: 16
        y: 12
        spacing: 10

        Row {
            spacing: 14
            AudioHeading3 { objectName: "switchHeading"; width: 180; title: "Routing"; detail: "2 sources · 1 bus"; canSwitch: true }
            AudioHeading3 { objectName: "longHeading"; width: 180; title: "A very long heading that never wraps"; detail: "A detail line that stays on one line too" }
            AudioGlass3 {
                padding: 4
                Row {
                    AudioTool3 { icon: "play.fill"; title: "Play" }
                    AudioTool3 { icon: "record.circle"; title: "Record"; highlighted: true }
                    AudioTool3 { icon: "gearshape"; title: "Settings" }
                }
            }
        }
        Row {
            spacing: 14
            AudioFader3 { width: 145; lower: 0; upper: 1; value: 0; title: "Low" }
            AudioFader3 { width: 145; lower: 0; upper: 1; value: 1; title: "High" }
            AudioFader3 { width: 145; lower: -60; upper: 12; value: 0; title: "Zero" }
            AudioFader3 { objectName: "focusedFader"; width: 145; lower: -1; upper: 1; value: 0.4; title: "Pan"; tint: root.Skin.track(4) }
        }
        Row {
            spacing: 14
            AudioCircle3 { symbol: "headphones"; size: 30 }
            AudioCircle3 { symbol: "headphones"; size: 30; selected: true }
            AudioCircle3 { objectName: "hotCircle"; symbol: "speaker.wave.2.fill"; size: 30; tint: root.Skin.track(1) }
            AudioCircle3 { symbol: "mic.fill"; size: 40; selected: true; tint: root.Skin.track(4) }
            AudioCircle3 { objectName: "disabledCircle"; symbol: "gearshape"; size: 30; AudioWindowKey3.enabled: false }
            Item { width: 20; height: 1 }
            AudioTool3 { objectName: "undoTool"; icon: "arrow.uturn.backward"; title: "Undo" }
            AudioTool3 { icon: "arrow.uturn.forward"; title: "Redo"; highlighted: true }
            AudioTool3 { objectName: "disabledTool"; icon: "speaker.slash.fill"; title: "Mute"; AudioWindowKey3.enabled: false }
            Item { AudioWindowKey3.audioWindow3: !root.standalone; width: 64; height: 30
                Row { AudioTool3 { objectName: "otherLookTool"; icon: "waveform"; title: "Other look" } AudioTool3 { icon: "headphones"; title: "Other look"; highlighted: true } }
            }
            AudioAction3 { text: "Start" }
            AudioAction3 { text: "Export"; color: root.Skin.track(4); AudioWindowKey3.enabled: false }
        }
        Row {
            spacing: 14
            AudioGlyph3 { symbol: "music.note"; color: root.Skin.track(1); size: 40 }
            AudioGlyph3 { symbol: "play.fill"; color: root.Skin.track(3); size: 40; playing: true; hasLevel: true }
            AudioGlyph3 { objectName: "iconGlyph"; symbol: "headphones"; color: root.Skin.track(0); size: 40; app: root.iconApp }
            AudioGlyph3 { symbol: "waveform"; color: root.Skin.track(5); size: 36; playing: true; hasLevel: false }
            Item { width: 30; height: 1 }
            AudioMenu3 {
                id: menuButton
                objectName: "kitMenu"
                text: "Presets"
                symbol: "chevron.down"
                menu: Menu {
                    MenuItem { text: "Studio" }
                    MenuItem { text: "Podcast" }
                    MenuItem { text: "Stream" }
                }
            }
        }
        Row {
            spacing: 8
            AudioWelcome3 {
                objectName: "welcome"
                width: 350
                height: 280
                listening: false
                AudioAction3 { text: "Add source" }
            }
            AudioWelcome3 {
                width: 350
                height: 280
                listening: true
                AudioWindowKey3.audioWindow3: false
                AudioAction3 { text: "Refresh" }
            }
        }
    }
}
