import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// Source strips as the companion's menu lists them, 42 high each, on the skin's panel.
Rectangle {
    id: root

    property string skin: "classic"
    property QtObject session
    property var sources: []

    width: 360
    height: column.height + 16
    Skin.skin: skin
    color: Skin.panel

    Column {
        id: column
        x: 12
        y: 8
        width: root.width - 24
        Repeater {
            model: root.sources
            LoopSourceStrip3 {
                required property var modelData
                required property int index
                objectName: "strip." + index
                width: column.width
                height: 42
                session: root.session
                source: modelData
            }
        }
    }
}
