// One section of the desk on the skin's cabinet, padded 11 points across and 9 down.
import QtQuick
import Quillmar.Frame

Item {
    id: section
    property bool classical: false
    property bool band: false
    property Component content
    // Made once the whole desk is, so the section's content sees the desk's bindings already set.
    property bool ready: false
    Component.onCompleted: ready = true
    implicitWidth: loader.implicitWidth + 22
    implicitHeight: loader.implicitHeight + 18

    SkinCabinet {
        anchors.fill: parent
        classical: section.classical
        band: section.band
    }
    Loader {
        id: loader
        x: 11
        y: 9
        width: section.width - 22
        active: section.ready
        sourceComponent: section.content
    }
}
