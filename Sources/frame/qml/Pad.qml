import QtQuick
import Quillmar.Frame

// The standard panel button: a face that runs `clicked` (the button's action) with the press style.
StudioPress3 {
    id: pad

    property string symbol
    property bool on: false
    property real h: 32

    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Face {
        text: pad.text
        symbol: pad.symbol
        on: pad.on
        h: pad.h
    }
}
