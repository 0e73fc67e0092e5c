import QtQuick
import Quillmar.Frame

// The cabinets with each pair of flags and the band panels, in one skin.
Rectangle {
    id: sheet
    property string skin: "candy"
    Skin.skin: skin
    width: 560
    height: 300
    color: Skin.base

    Grid {
        x: 16
        y: 16
        columns: 4
        spacing: 16
        Repeater {
            model: [[false, false], [true, false], [false, true], [true, true]]
            SkinCabinet {
                objectName: "cabinet" + index
                width: 120
                height: 100
                classical: modelData[0]
                band: modelData[1]
            }
        }
        Repeater {
            model: [[false, false], [true, false], [false, true], [true, true]]
            Cabinet {
                width: 120
                height: 100
                classical: modelData[0]
                band: modelData[1]
            }
        }
    }
}
