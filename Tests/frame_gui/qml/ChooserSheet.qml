import QtQuick
import Quillmar.Frame

// The skin chooser over its owner's backdrop; the owner stores the choice.
Rectangle {
    id: sheet
    property string skin: "candy"
    property bool english: false
    property bool compact: false
    property int writes: 0
    Skin.skin: skin
    width: 340
    height: 600
    color: Skin.base

    SkinChooser {
        objectName: "chooser"
        x: 20
        y: 12
        skin: sheet.skin
        english: sheet.english
        compact: sheet.compact
        onChosen: (s) => { sheet.writes += 1; sheet.skin = s }
    }
}
