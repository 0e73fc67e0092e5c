import QtQuick
import QtQuick.Controls
import Quillmar.Frame

// The header of the recording panels: the symbol in the accent colour, the headline and one caption line.
Item {
    id: header
    property string icon
    property string title
    property string detail

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 8

    Row {
        id: row
        y: 4
        width: header.width
        spacing: 12
        Symbol {
            name: header.icon
            color: Skin.accent
            size: 22
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            spacing: 4
            width: header.width - 34
            anchors.verticalCenter: parent.verticalCenter
            Label {
                text: header.title
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Skin.titleInk
            }
            Label {
                width: parent.width
                text: header.detail
                font.pixelSize: 12
                opacity: 0.62
                color: Skin.titleInk
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
