pragma Singleton
import QtQuick
import Quillmar.Frame

// What every control of the kit shares: its inks and highlight, the gradient made from a colour, the
// translucent fill that stands in for a blurred material, and the text styles. Colour helpers take the
// `Skin` attached object of the item that draws.
QtObject {
    // sRGB 32/39/57 on light skins, white otherwise.
    function ink(skin) { return skin && skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : Qt.rgba(1, 1, 1, 1) }
    function inkAt(skin, alpha) { const c = ink(skin); return Qt.rgba(c.r, c.g, c.b, alpha) }
    function muted(skin) { const m = skin.muted; return Qt.rgba(m.r, m.g, m.b, skin.isLight ? 1 : 0.76) }
    function highlight(skin) { return skin.track(2) }
    function at(colour, alpha) { return Qt.rgba(colour.r, colour.g, colour.b, colour.a * alpha) }
    // The top of the standard gradient made from a colour; it runs down to the colour itself.
    function lift(colour) { return Qt.lighter(colour, 1.16) }
    // A menu entry's symbol in the ink of the entry's text, which is dimmed while the entry cannot be
    // chosen. Symbols are drawn opaque, so a see-through ink is laid over the menu's fill first.
    function menuIcon(entry, symbol) {
        const ink = entry.palette.text, fill = entry.palette.window
        const over = (a, b) => a * ink.a + b * (1 - ink.a)
        return Symbols.source(symbol, Qt.rgba(over(ink.r, fill.r), over(ink.g, fill.g), over(ink.b, fill.b), 1))
    }
    // A see-through panel fill: the skin's surface, thinned.
    function material(skin) { const s = skin.surface; return Qt.rgba(s.r, s.g, s.b, skin.isLight ? 0.62 : 0.5) }

    // Points are logical pixels here, so the sizes are pixel sizes.
    readonly property font body: Fonts.font("system", "regular", 13)
    readonly property font callout: Fonts.font("system", "regular", 12)
    readonly property font calloutBold: Fonts.font("system", "bold", 12)
    readonly property font caption: Fonts.font("system", "regular", 10)
    readonly property font caption2: Fonts.font("system", "regular", 10)
    readonly property font title3: Fonts.font("system", "regular", 15)
}
