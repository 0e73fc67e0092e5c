import QtQuick
import Quillmar.Frame

// A symbol from the icon table, tinted, at `size` points square. A changed name replaces the old symbol
// with a short scale and fade (none under reduced motion).
Item {
    id: root

    property string name
    property color color: "white"
    // The second layer of two-layer symbols; transparent draws it in `color`.
    property color secondary: "transparent"
    property real size: 14

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        id: image
        anchors.centerIn: parent
        width: root.size
        height: root.size
        sourceSize: Qt.size(Math.ceil(root.size * 2), Math.ceil(root.size * 2))
        source: root.name === "" ? "" : Symbols.source(root.name, root.color, root.secondary)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    // Only a change after the symbol first appeared is replaced with the effect.
    property bool shown: false
    Component.onCompleted: shown = true
    onNameChanged: if (shown && !Motion3.reduced) replace.restart()

    ParallelAnimation {
        id: replace
        Motion3Number { target: image; property: "scale"; from: 0.6; to: 1; kind: "selection" }
        Motion3Number { target: image; property: "opacity"; from: 0; to: 1; kind: "selection" }
    }
}
