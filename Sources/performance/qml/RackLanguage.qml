// The language control: names the language it switches to, and switches the stage and the interface.
import QtQuick
import Quillmar.Frame
import Quillmar.Studio

Pad {
    required property QtObject rack
    required property QtObject studio
    objectName: "stage.language"
    text: studio && studio.enMode ? "ZH" : "EN"
    h: 33
    Accessible.name: studio && studio.enMode ? "Switch to Chinese" : "切换到英文"
    onClicked: rack.toggleLanguage()
}
