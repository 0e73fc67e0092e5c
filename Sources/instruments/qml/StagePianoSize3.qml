import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Instruments

// The piano size row: one or two rows (with "Auto" in its context menu), large keys, and the arrows that
// move the visible keys, with the range they show between them.
Row {
    id: row
    required property StageControls3 controls
    spacing: controls.sizeSpacing

    Pad {
        id: rows
        objectName: "rowsButton"
        text: row.controls.rowsTitle
        symbol: "rectangle.split.1x2"
        on: row.controls.rowsOn
        h: row.controls.buttonHeight
        Accessible.name: row.controls.rowsLabel
        onClicked: row.controls.toggleRows()
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: autoMenu.popup()
            onLongPressed: autoMenu.popup()
        }
        Menu {
            id: autoMenu
            MenuItem {
                objectName: "autoRows"
                text: (row.controls.english ? "Auto" : "自动")
                onTriggered: row.controls.autoRows()
            }
        }
    }
    Pad {
        objectName: "sizeButton"
        text: row.controls.sizeTitle
        symbol: row.controls.sizeSymbol
        h: row.controls.buttonHeight
        Accessible.name: row.controls.sizeLabel
        onClicked: row.controls.toggleSize()
    }
    Pad {
        objectName: "downButton"
        symbol: "chevron.left"
        h: row.controls.buttonHeight
        enabled: row.controls.downEnabled
        Accessible.name: (row.controls.english ? "Lower octave" : "降低八度")
        Accessible.description: row.controls.range
        onClicked: row.controls.stepDown()
    }
    Text {
        objectName: "range"
        visible: row.controls.rangeShown
        anchors.verticalCenter: parent.verticalCenter
        text: row.controls.range
        color: row.Skin.muted
        font.pixelSize: 11
    }
    Pad {
        objectName: "upButton"
        symbol: "chevron.right"
        h: row.controls.buttonHeight
        enabled: row.controls.upEnabled
        Accessible.name: (row.controls.english ? "Higher octave" : "升高八度")
        Accessible.description: row.controls.range
        onClicked: row.controls.stepUp()
    }
}
