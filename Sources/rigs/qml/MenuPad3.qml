import QtQuick
import QtQuick.Controls
import Quillmar.Frame

// A panel button that opens `menu` below itself, the menu drawn in the skin's colours.
Pad {
    id: control

    property Menu menu
    readonly property color menuInk: Skin.isLight ? "#202739" : "white"

    Accessible.role: Accessible.ButtonMenu

    function dress(target) {
        if (!target) return
        const p = target.palette
        p.window = Qt.binding(() => control.Skin.panel)
        p.base = Qt.binding(() => control.Skin.panel)
        p.windowText = Qt.binding(() => control.menuInk)
        p.text = Qt.binding(() => control.menuInk)
        p.buttonText = Qt.binding(() => control.menuInk)
        p.highlightedText = Qt.binding(() => control.menuInk)
        p.highlight = Qt.binding(() => control.Skin.selected)
        p.light = Qt.binding(() => control.Skin.selected)
        p.mid = Qt.binding(() => control.Skin.outline)
        p.dark = Qt.binding(() => control.Skin.outline)
        const faded = () => Qt.rgba(control.menuInk.r, control.menuInk.g, control.menuInk.b, 0.42)
        p.disabled.windowText = Qt.binding(faded)
        p.disabled.text = Qt.binding(faded)
        for (let i = 0; i < target.count; ++i) {
            const sub = target.menuAt(i)
            if (sub) dress(sub)
        }
    }

    onClicked: if (menu) {
        dress(menu)
        menu.popup(control, 0, control.height)
    }
}
