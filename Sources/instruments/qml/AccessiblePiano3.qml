import QtQuick
import Quillmar.Instruments

// The piano's keys for assistive technology: one button per key zone, lowest first, laid over the key's
// uncovered part. A key previews itself when pressed and, while the ear-practice game waits for an answer,
// offers "Play as my answer". The canvas gives them for the piano only.
Item {
    id: root
    required property KeyboardCanvas3 canvas
    Repeater {
        model: root.canvas.accessibleKeys
        delegate: AccessibleKey3 {
            required property var modelData
            objectName: "accessibleKey." + modelData.pitch
            canvas: root.canvas
            zone: modelData.zone
            pitch: modelData.pitch
            label: modelData.name
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            // Makes the key an element of the tree; its interface is the key's own.
            Accessible.role: Accessible.Button
            Accessible.name: modelData.name
        }
    }
}
