import QtQuick
import Quillmar.Frame
import Quillmar.Learning

// The shelf, in one skin; `shown` puts it on and off the screen.
Rectangle {
    id: root
    property string skin: "classic"
    property bool shown: true
    property var openedIds: []
    Skin.skin: skin
    color: Skin.base
    width: 420
    height: 420
    Loader {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        active: root.shown
        sourceComponent: PracticeShelf3 {
            objectName: "shelf"
            onOpened: id => root.openedIds = root.openedIds.concat([id])
        }
    }
}
