import QtQuick
import Quillmar.Frame

// The shared horizontal fader, 28 high. Bind `value` (0 … 1) and write back in `onMoved`; `begin` runs once
// per drag, before its first write. A value that is not a number or out of range draws clamped and is left
// alone until the user drags.
Item {
    id: root

    property real value: 0
    signal begin()
    signal moved(real value)

    readonly property real travel: drag.travel(width)
    readonly property bool light: Skin.isLight
    readonly property bool candy: Skin.isCandy
    readonly property bool classic: Skin.skin === "classic"

    implicitWidth: 160
    implicitHeight: 28
    height: 28

    FaderDrag {
        id: drag
        onBegin: root.begin()
        onWrite: (v) => root.moved(v)
    }

    Item {
        id: ticks
        x: 8
        y: 14 - 9 - 2.5
        width: Math.max(root.width - 16, 1)
        height: 5
        Repeater {
            model: 9
            Rectangle {
                x: Math.round(index * (ticks.width - 1) / 8)
                y: (ticks.height - height) / 2
                width: 1
                height: index % 4 === 0 ? 5 : 3
                color: "#8E8E93"
            }
        }
    }

    Rectangle {
        y: 11
        width: root.width
        height: 6
        radius: 3
        color: root.light ? Skin.selected : "black"
    }

    Item {
        id: knob
        x: root.travel * drag.shown(root.value)
        y: 2.5
        width: 16
        height: 23

        PanelShape {
            anchors.fill: parent
            anchors.margins: -4
            pad: 4
            radius: root.candy ? 8 : 3
            fill: root.light ? [Skin.accent, Skin.muted]
                : root.candy ? ["#FFC2D7", "#FF8FB9"]
                : root.classic ? ["#402C15", "#D0B183", "#473825", "#100D08", "#83643B"]
                : ["#B2E7CF", "#68B4A7"]
            shadowColor: "black"
            shadowRadius: 2
        }

        Rectangle {
            y: 11
            width: parent.width
            height: 1
            color: root.classic ? Skins.gold : Skin.base
        }
    }

    MouseArea {
        anchors.fill: parent
        preventStealing: true
        onPressed: (mouse) => drag.change(mouse.x, root.width, root.value)
        onPositionChanged: (mouse) => drag.change(mouse.x, root.width, root.value)
        onReleased: drag.end()
        onCanceled: drag.end()
    }
}
