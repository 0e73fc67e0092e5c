// A menu built from a list of entries ({title, request, enabled, destructive, separator, symbol, menu, entries});
// choosing an entry hands its request on.
import QtQuick
import QtQuick.Controls
import Quillmar.Frame

Menu {
    id: menu
    property var entries: []
    signal chosen(string request)

    // A single & in a menu's text marks a mnemonic and is not shown: titles such as "Meter & Tempo" keep it.
    function shown(title) { return String(title).replace(/&/g, "&&") }

    // Built once: a choice cell makes a fresh menu for every opening. Entries belong to the menu: without an
    // owner the engine collects them while the menu is open, and a choice then does nothing.
    Component.onCompleted: build()

    function build() {
        for (let i = 0; i < entries.length; ++i) {
            const e = entries[i]
            if (e.separator) {
                addItem(separator.createObject(menu.contentItem))
            } else if (e.menu) {
                // A menu of this kind inside itself: made from its file, since a type cannot hold itself; owned by
                // this menu, which must outlive it.
                const sub = Qt.createComponent(Qt.resolvedUrl("ChoiceMenu3.qml"))
                                .createObject(menu, { title: shown(e.title), enabled: e.enabled, entries: e.entries })
                sub.chosen.connect(menu.chosen)
                addMenu(sub)
            } else {
                addItem(item.createObject(menu.contentItem, { text: shown(e.title), name: e.title, enabled: e.enabled,
                                                              request: e.request, symbol: e.symbol || "",
                                                              checkable: e.checked !== undefined,
                                                              checked: e.checked === true }))
            }
        }
        // The menu keeps its ideal size: as wide as its widest entry.
        let widest = 0
        for (let k = 0; k < count; ++k) {
            const it = itemAt(k)
            if (it) widest = Math.max(widest, it.implicitWidth)
        }
        width = Math.max(implicitWidth, widest + leftPadding + rightPadding)
    }

    Component {
        id: item
        MenuItem {
            property string request
            property string symbol
            property string name
            Accessible.name: name
            icon.source: symbol === "" ? "" : Symbols.source(symbol, palette.text, "transparent")
            onTriggered: menu.chosen(request)
        }
    }
    Component {
        id: separator
        MenuSeparator {}
    }
}
