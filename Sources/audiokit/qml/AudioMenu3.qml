import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.AudioKit

// A button that opens its menu: plain (no background) in the stand-alone window, borderless (flat, lit
// under the pointer) when embedded. The menu takes the skin's colours.
StudioMenuStyle3 {
    id: control

    property bool standalone: AudioWindowKey3.audioWindow3

    color: AudioKit3.ink(Skin)
    hoverEnabled: true
    background: Rectangle {
        radius: 6
        color: !control.standalone && (control.hovered || control.down) ? AudioKit3.inkAt(control.Skin, 0.1) : "transparent"
    }
}
