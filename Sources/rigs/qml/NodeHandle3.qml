import QtQuick

// A node's drag handle: a drag of 2 points or more moves the node (one undo step when it ends); a
// shorter press is a tap.
MouseArea {
    id: handle

    required property var editor
    required property string key
    property point pressAt
    property bool moving: false
    signal tapped()

    preventStealing: true
    onPressed: mouse => {
        pressAt = mapToItem(null, mouse.x, mouse.y)
        moving = false
    }
    onPositionChanged: mouse => {
        const p = mapToItem(null, mouse.x, mouse.y)
        const dx = p.x - pressAt.x, dy = p.y - pressAt.y
        if (!moving && Math.hypot(dx, dy) < 2) return
        moving = true
        editor.nodeDragged(key, dx, dy)
    }
    onReleased: mouse => {
        const p = mapToItem(null, mouse.x, mouse.y)
        if (moving) editor.nodeDropped(key, p.x - pressAt.x, p.y - pressAt.y)
        else tapped()
        moving = false
    }
    onCanceled: if (moving) {
        editor.nodeDropped(key, 0, 0)
        moving = false
    }
}
