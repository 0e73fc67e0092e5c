import QtQuick
import Quillmar.Frame
import Quillmar.Learning

// The keep sheet over a desk, in one skin.
Rectangle {
    id: root
    property string skin: "classic"
    required property QtObject desk
    property QtObject protection: null
    property int savedCount: 0
    readonly property color accent: Skin.accent
    Skin.skin: skin
    color: Skin.base
    width: 360
    height: 140
    KeepPractice3 {
        objectName: "sheet"
        anchors.fill: parent
        anchors.margins: 16
        desk: root.desk
        title: "Four-bar practice"
        protection: root.protection
        onSaved: root.savedCount += 1
    }
}
