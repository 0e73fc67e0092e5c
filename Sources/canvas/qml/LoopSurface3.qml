import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// A card's background: a rounded panel edged in the card's colour when it joins the selected cable; in
// the companion's own window it also tints and lifts while the pointer rests on it.
Item {
    id: root

    property color tint
    property bool highlighted: false
    property bool over: false
    readonly property bool standalone: AudioWindowKey3.audioWindow3
    property real lift: standalone && over ? 1 : 0
    Behavior on lift { enabled: !Motion3.reduced; Motion3Number { kind: "selection" } }

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: root.standalone ? 3 : 4
        anchors.bottomMargin: -anchors.topMargin
        radius: 16
        color: Qt.rgba(0, 0, 0, root.standalone ? (Skin.isLight ? 0.06 : 0.17) : (Skin.isLight ? 0.07 : 0.19))
        opacity: 0.6 + 0.4 * root.lift
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Skin.panel
        gradient: Gradient {
            orientation: root.standalone ? Gradient.Vertical : Gradient.Horizontal
            GradientStop { position: 0; color: root.standalone ? AudioKit3.at(Skin.surface, 0.76) : Skin.surface }
            GradientStop { position: 1; color: root.standalone ? AudioKit3.at(Skin.surface, 0.15) : Skin.panel }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: AudioKit3.at(root.tint, 0.07 * root.lift)
        border.width: root.highlighted ? 1.5 : 1
        border.color: root.highlighted ? AudioKit3.at(root.tint, root.standalone ? 0.9 : 0.8)
                     : root.standalone && root.over ? AudioKit3.at(root.tint, 0.56)
                     : AudioKit3.at(Skin.outline, root.standalone ? 0.22 : 0.28)
    }
}
