import QtQuick
import Quillmar.Frame

// A grabbed handle: while `active` its content grows a little (not under reduced motion) and dims.
Item {
    id: root

    property bool active: false
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        scale: root.active && !Motion3.reduced ? 1.06 : 1
        opacity: root.active ? 0.86 : 1
        Behavior on scale { Motion3Number { kind: root.active ? "press" : "release" } }
        Behavior on opacity { Motion3Number { kind: root.active ? "press" : "release" } }
    }
}
