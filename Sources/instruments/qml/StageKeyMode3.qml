import QtQuick
import Quillmar.Frame
import Quillmar.Instruments

// The key-mode buttons: keys or strings for the instruments with a string board, magnify, hold.
Row {
    id: row
    required property StageControls3 controls
    spacing: 4
    Pad {
        objectName: "surfaceSwitch"
        visible: row.controls.surfaceSwitchShown
        text: row.controls.surfaceTitle
        h: row.controls.buttonHeight
        onClicked: row.controls.toggleStrings()
    }
    Pad {
        objectName: "magnifyButton"
        visible: row.controls.magnifyShown
        symbol: "magnifyingglass"
        on: row.controls.magnify
        h: row.controls.buttonHeight
        Accessible.name: (row.controls.english ? "Magnify instrument" : "放大乐器")
        onClicked: row.controls.toggleMagnify()
    }
    Pad {
        objectName: "holdButton"
        text: (row.controls.english ? "Hold" : "延音")
        on: row.controls.sustain
        h: row.controls.buttonHeight
        onClicked: row.controls.toggleSustain()
    }
}
