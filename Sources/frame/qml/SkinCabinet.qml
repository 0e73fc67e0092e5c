import QtQuick
import Quillmar.Frame

// The backdrop panel: the classic case on `classic`, a panel in the skin's colours (textured when `band`)
// on every other skin. It never takes hits.
Item {
    id: root

    property bool classical: false
    property bool band: false

    readonly property bool classic: Skin.skin === "classic"

    Accessible.ignored: true

    Cabinet {
        anchors.fill: parent
        visible: root.classic
        classical: root.classical
        band: root.band
    }

    Item {
        anchors.fill: parent
        visible: !root.classic

        PanelShape {
            anchors.fill: parent
            anchors.margins: -4
            pad: 4
            radius: Skin.radius
            fill: !root.band ? [Skin.surface, Skin.panel]
                : Skin.isLight ? [Skin.selected, Skin.surface]
                : Skin.isCandy ? Skin.ribbon
                : ["#2F625E", "#184044"]
            diagonal: root.band && Skin.isLight
            shadowColor: Skin.isLight ? Qt.rgba(Skin.outline.r, Skin.outline.g, Skin.outline.b, 0.18) : Skin.base
            shadowRadius: 1
            shadowY: 2
        }

        SkinTexture {
            anchors.fill: parent
            visible: root.band
            skin: Skin.skin
            radius: Skin.radius
        }

        PanelShape {
            anchors.fill: parent
            radius: Skin.radius
            border: [Skin.outline]
            borderOpacity: root.band ? 0.8 : 0.42
            borderWidth: Skin.isCandy ? 1.5 : 1
        }
    }
}
