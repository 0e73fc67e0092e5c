import QtQuick
import Quillmar.Instruments

// The piano's keys for assistive technology: one button per key, named by its pitch and computer key,
// that plays the key when pressed. The canvas gives them for the piano only.
Item {
    id: root
    required property KeyboardCanvas3 canvas
    Repeater {
        model: root.canvas.accessibleKeys
        delegate: Item {
            required property var modelData
            required property int index
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            Accessible.role: Accessible.Button
            Accessible.name: modelData.hint.length > 0 ? modelData.name + " · " + modelData.hint : modelData.name
            Accessible.onPressAction: { root.canvas.press(index, true); root.canvas.press(index, false) }
        }
    }
}
