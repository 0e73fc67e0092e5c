import QtQuick
import Quillmar.Frame

// An open panel over a folder of a few files, in a skin.
Rectangle {
    id: root
    property string skinName: "candy"
    property url folder
    property alias dialog: dialog
    width: 900
    height: 640
    Skin.skin: skinName
    color: Skin.base

    StudioFileDialog3 {
        id: dialog
        title: "Open"
        currentFolder: root.folder
        parentWindow: root.Window.window
    }
}
