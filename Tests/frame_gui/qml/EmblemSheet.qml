import QtQuick
import Quillmar.Frame

// The nine emblems and the wordmark, over one skin's backdrop.
Rectangle {
    id: sheet
    property string skin: "candy"
    Skin.skin: skin
    width: 560
    height: 120
    color: Skin.base

    Row {
        x: 16
        y: 16
        spacing: 12
        Repeater {
            model: Skins.all
            ThemeMark {
                objectName: "mark-" + modelData
                width: 46
                height: 46
                skin: modelData
            }
        }
    }
    CandyWordmark {
        x: 16
        y: 76
    }
}
