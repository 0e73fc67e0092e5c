import QtQuick
import Quillmar.Frame
import QtQuick.Controls

// The program's pop-up menu: a borderless button showing `text` (or a symbol) that opens `menu` below it.
AbstractButton {
    id: control

    property string symbol
    property Menu menu
    property color color: Skin.isLight ? "#202739" : "white"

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

    onClicked: if (menu) menu.popup(control, 0, control.height)
}
