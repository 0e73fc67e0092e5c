import QtQuick
import Quillmar.Frame

// A registered view by name, handed the stage model as its hosts hand it.
Item {
    id: root
    property QtObject studio
    property string skinName: "candy"
    property string view: "Pedalboard"
    property int boardWidth: 900
    // Room above the board, for drags that go far up.
    property int boardY: 10
    property int viewHeight: 182
    width: boardWidth + 20
    height: boardY + viewHeight + 10
    Skin.skin: skinName

    Rectangle {
        anchors.fill: parent
        color: Skin.base
    }

    RegisteredView3 {
        objectName: "host"
        x: 10
        y: root.boardY
        width: root.boardWidth
        height: root.viewHeight
        name: root.view
        properties: ({ studio: root.studio })
    }
}
