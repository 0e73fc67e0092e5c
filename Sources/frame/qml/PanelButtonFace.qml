import QtQuick
import Quillmar.Frame

// The face of the standard panel button: a brass key on `classic`, a skin-coloured key elsewhere.
// `text` is shown as given (callers pass it already in the interface language).
Item {
    id: root

    property string text
    property string symbol
    property bool on: false
    property real h: 33

    readonly property bool transportIcon: text === "" && ["play.fill", "stop.fill", "pause.fill"].indexOf(symbol) >= 0
    readonly property bool classic: Skin.skin === "classic"
    readonly property bool light: Skin.isLight
    readonly property bool candy: Skin.isCandy
    // The fill of the key on every skin but the light ones, top to bottom.
    readonly property var surface: Skin.skin === "celadon"
        ? (on ? ["#C4F6E3", "#81D7C3"] : ["#355C65", "#24434D"])
        : on ? (symbol === "play.fill" ? ["#ACFFE3", "#74DCBC"]
                : (symbol === "plus" || symbol === "plus.circle.fill") ? ["#FFC7DC", "#FF9FBB"]
                : ["#FFE696", "#FFC664"])
        : Skin.keycap
    readonly property var targetFill: classic ? (on ? ["#FFEDBA", "#E9B767", "#B47C37"] : ["#544E49", "#36302D", "#231E1C"])
        : light ? [on ? Skin.accent : Skin.panel]
        : surface

    // Animatable copies of the drawing's colours.
    property color fill0: targetFill[0]
    property color fill1: targetFill[Math.min(1, targetFill.length - 1)]
    property color fill2: targetFill[targetFill.length - 1]
    property color foreground: classic ? (on ? "#301909" : "#FFEED2")
        : on ? (light ? "white" : Skin.base) : (light ? "#202739" : "white")
    property color borderColor: classic ? "#FFEDBD" : on ? "white" : Skin.outline

    // A control that waits for something is seen to wait: its ink and fill dim on every skin. Only a
    // control disabled itself: one behind a sheet (its whole panel disabled) keeps its look under the scrim.
    readonly property Item control: parent
    readonly property bool waiting: !enabled && control !== null && control.parent !== null && control.parent.enabled
    opacity: waiting ? 0.4 : 1

    implicitWidth: Math.max(h, row.implicitWidth + 20)
    implicitHeight: Math.max(h, row.implicitHeight)

    PanelShape {
        anchors.fill: parent
        anchors.margins: -4
        pad: 4
        radius: root.classic ? 5 : root.candy ? root.h / 2 : 7
        fill: root.targetFill.length === 1 ? [root.fill0]
            : root.targetFill.length === 2 ? [root.fill0, root.fill1] : [root.fill0, root.fill1, root.fill2]
        border: root.classic ? [root.borderColor, "#342B20"] : [root.borderColor]
        borderWidth: root.classic ? 1 : 1.1
        borderOpacity: root.classic ? (root.on ? 0.55 : 0.27) : root.candy ? 0.7 : 0.42
        rim: root.classic ? Qt.rgba(0, 0, 0, 0.95) : "transparent"
        rimWidth: 1
        shadowColor: root.classic ? "black"
            : root.light ? Qt.rgba(Skin.outline.r, Skin.outline.g, Skin.outline.b, 0.26)
            : Qt.rgba(Skin.base.r, Skin.base.g, Skin.base.b, 0.55)
        shadowRadius: root.classic ? 1 : 0.6
        shadowY: root.classic ? 1 : root.candy ? 1.5 : 1
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5

        Item {
            visible: root.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: root.transportIcon ? 15 : 14
            implicitHeight: root.transportIcon ? 16 : 14
            Symbol {
                anchors.centerIn: parent
                name: root.symbol
                color: root.foreground
                size: root.transportIcon ? 15 : 14
            }
        }

        Text {
            visible: root.text !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            maximumLineCount: 1
            color: root.foreground
            font: Fonts.font(root.candy ? "rounded" : "system", root.classic ? "semibold" : "bold", 13)
        }
    }
}
