import QtQuick
import Quillmar.Frame

// The drawn case of the classic skin. It never takes hits and is redrawn only when a flag changes.
Item {
    id: root

    property bool classical: false
    property bool band: false

    Accessible.ignored: true

    CabinetCanvas {
        anchors.fill: parent
        anchors.margins: -5
        pad: 5
        classical: root.classical
        band: root.band
    }
}
