import QtQuick
import Quillmar.Frame

// Layers stacked in the centre; when `key` changes the stack fades back in along the curve of `kind`.
Item {
    id: root

    property var key
    property string kind: "selection"
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }

    // A key that settles while the layers are being made (its binding meeting its first values) is no
    // change the person made: the layers arrive as they are, not dimmed.
    property bool made: false
    // Once the events of its making have run. A function of its own, so that the call is dropped when
    // the item goes before them.
    function markMade() { made = true }
    Component.onCompleted: Qt.callLater(markMade)
    // A var property tells of every write, also of a binding that gives the same key again (its other
    // inputs changing, many times a second while the song plays): only a new key fades the stack.
    property var shownKey
    onKeyChanged: {
        if (root.key === root.shownKey) return
        root.shownKey = root.key
        if (root.made && !Motion3.reduced) change.restart()
    }

    Motion3Number { id: change; target: holder; property: "opacity"; from: 0.4; to: 1; kind: root.kind }
}
