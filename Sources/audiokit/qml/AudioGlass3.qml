import QtQuick
import Quillmar.AudioKit

// A floating capsule bar behind its content: the kit's translucent fill with a thin inside border in the
// primary text colour that takes no hits.
Item {
    id: root

    default property alias content: holder.data
    property real padding: 0

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: AudioKit3.material(root.Skin)
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: root.padding
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: AudioKit3.inkAt(root.Skin, 0.14)
        enabled: false
    }
}
