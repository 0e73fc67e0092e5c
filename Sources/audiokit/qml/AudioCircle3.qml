import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// A round symbol face for buttons and menus to use as their label; it takes no clicks. Hot (enabled and
// under the pointer) brightens it, selected fills it with the gradient of its colour.
Item {
    id: root

    property string symbol
    property bool selected: false
    // No tint (fully transparent) takes the kit's highlight.
    property color tint: "transparent"
    property real size: 30

    readonly property bool hasTint: tint.a > 0
    readonly property color colour: hasTint ? tint : AudioKit3.highlight(Skin)
    readonly property bool kitEnabled: AudioWindowKey3.enabled
    readonly property bool opaque: ReduceTransparency3.opaque
    readonly property bool hover: pointer.hovered
    readonly property bool hot: kitEnabled && hover

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = root.size / 2
            const dx = point.x - root.width / 2, dy = point.y - root.height / 2
            return dx * dx + dy * dy <= r * r
        }
    }
    HoverHandler { id: pointer }

    // 0 → 1 as the face turns hot; 0 → 1 as it turns selected.
    property real heat: hot ? 1 : 0
    Behavior on heat { Motion3Number { kind: "press" } }
    property real pick: selected ? 1 : 0
    Behavior on pick { Motion3Number { kind: "selection" } }

    Rectangle {
        objectName: "circleFace"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: root.size / 2
        color: root.opaque ? (root.hot ? root.Skin.outline : root.Skin.surface) : AudioKit3.material(root.Skin)
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            visible: !root.opaque
            color: AudioKit3.inkAt(root.Skin, 0.04 + 0.11 * root.heat)
        }
    }
    Rectangle {
        objectName: "circleSelected"
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: root.size / 2
        opacity: root.pick
        visible: opacity > 0
        gradient: Gradient {
            GradientStop { position: 0; color: AudioKit3.lift(root.colour) }
            GradientStop { position: 1; color: root.colour }
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        radius: root.size / 2
        color: "transparent"
        border.width: 0.75
        border.color: AudioKit3.inkAt(root.Skin, 0.09 + 0.11 * root.heat)
    }
    Symbol {
        anchors.centerIn: parent
        name: root.symbol
        size: 0.46 * root.size
        color: root.selected ? (root.Skin.isLight ? "white" : root.Skin.base)
                             : root.hasTint ? root.tint : AudioKit3.ink(root.Skin)
    }
}
