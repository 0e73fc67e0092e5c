import QtQuick
import Quillmar.Frame
import QtQuick.Controls

// The program's pop-up menu: a borderless button showing `text` (or a symbol) that opens `menu` below it.
// The menu and its submenus are drawn in the skin's colours: left alone they would take the ink a panel
// sets for its own labels over the default background, white on white in the dark skins.
AbstractButton {
    id: control

    property string symbol
    property Menu menu
    property color color: Skin.isLight ? "#202739" : "white"
    readonly property color menuInk: Skin.isLight ? "#202739" : "white"

    padding: 4
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: text

    contentItem: Row {
        spacing: 4
        Symbol {
            visible: control.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: control.symbol
            color: control.color
        }
        Text {
            visible: control.text !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            color: control.color
            font: Fonts.font("system", "regular", 13)
        }
    }

    // Both the menu's background roles and its text roles, so no style draws one skin's ink over
    // another's fill.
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
        p.midlight = Qt.binding(() => Qt.darker(control.Skin.selected, 1.12))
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
