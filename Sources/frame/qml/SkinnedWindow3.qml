// A window whose standard controls (menus, fields, pickers, sliders, dialogs) take their colours from the
// skin, so none of them stays a light desktop grey on a dark skin or loses its text against its own
// background. Every skinned window of the program starts from this one.
import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio

ApplicationWindow {
    id: window

    readonly property color ink: Skin.isLight ? "#202739" : "white"
    readonly property color accentInk: Skin.accent.hslLightness > 0.6 ? "#202739" : "white"

    color: Skin.base
    palette.window: Skin.panel
    palette.base: Skin.surface
    palette.alternateBase: Skin.panel
    palette.button: Skin.surface
    palette.placeholderText: Skin.muted
    palette.highlight: Skin.accent
    palette.toolTipBase: Skin.surface
    palette.toolTipText: window.ink
    palette.light: Qt.lighter(Skin.surface, 1.25)
    palette.midlight: Qt.lighter(Skin.surface, 1.1)
    palette.mid: Skin.outline
    palette.dark: Qt.darker(Skin.panel, 1.3)
    palette.shadow: Qt.darker(Skin.base, 1.6)
    // The text roles per group: one setter for all groups would also paint disabled entries at full ink.
    palette.active.windowText: window.ink
    palette.active.text: window.ink
    palette.active.buttonText: window.ink
    palette.active.brightText: window.ink
    palette.active.highlightedText: window.accentInk
    palette.inactive.windowText: window.ink
    palette.inactive.text: window.ink
    palette.inactive.buttonText: window.ink
    palette.inactive.brightText: window.ink
    palette.inactive.highlightedText: window.accentInk
    palette.disabled.windowText: Skin.muted
    palette.disabled.text: Skin.muted
    palette.disabled.buttonText: Skin.muted
    palette.disabled.brightText: Skin.muted
    palette.disabled.highlightedText: Skin.muted

    PopupShield3 { window: window }
    // A field that takes the keyboard below the edge of a scrolled column comes into sight.
    Component.onCompleted: InSight3.followFocus(window)
}
