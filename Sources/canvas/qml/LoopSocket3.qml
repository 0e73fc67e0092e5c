import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.AudioKit

// One socket: a ringed dot that is dragged from or tapped, with its cables on a right click or a hold.
Item {
    id: root

    property var model
    property var data_
    property Item space
    readonly property bool standalone: AudioWindowKey3.audioWindow3

    objectName: "canvas.socket." + data_.index
    width: 34
    height: 34
    x: data_.x - 17
    y: data_.y - 17
    visible: data_.visible
    Accessible.role: Accessible.Button
    Accessible.name: data_.title ?? ""
    Accessible.description: data_.value ?? ""
    Accessible.onPressAction: model.tap(data_.index)
    ToolTip.text: data_.title ?? ""
    ToolTip.visible: hit.containsMouse && !hit.pressed
    ToolTip.delay: 600

    Item {
        anchors.centerIn: parent
        width: 16
        height: 16
        scale: root.data_.scale ?? 1
        Rectangle {
            anchors.centerIn: parent
            width: 16 + (root.data_.hot ? 14 : 6)
            height: width
            radius: width / 2
            color: AudioKit3.at(root.data_.color ?? "black", root.data_.hot ? 0.7 * 0.3 : 0.22 * 0.3)
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Skin.base
            border.width: 2
            border.color: root.data_.color ?? "black"
        }
        Rectangle {
            anchors.centerIn: parent
            width: 8
            height: 8
            radius: 4
            color: root.data_.filled ? root.data_.color : Skin.base
        }
    }
    Text {
        visible: text !== ""
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: root.standalone ? -21 : -20
        text: root.data_.letter ?? ""
        color: root.data_.color ?? "black"
        font: root.standalone ? Fonts.font("system", "semibold", 11) : Fonts.font("system", "bold", 10)
    }

    MouseArea {
        id: hit
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        pressAndHoldInterval: 600
        property bool held: false
        function at(mouse) { return mapToItem(root.space, mouse.x, mouse.y) }
        onPressed: mouse => {
            held = false
            if (mouse.button === Qt.RightButton) { cables.open(); return }
            const p = at(mouse)
            root.model.press(root.data_.index, p.x, p.y)
        }
        onPositionChanged: mouse => {
            if (!pressed || held) return
            const p = at(mouse)
            root.model.move(p.x, p.y)
        }
        onReleased: mouse => {
            if (mouse.button === Qt.RightButton) return
            if (held) { root.model.cancelGesture(); return }
            const p = at(mouse)
            root.model.release(p.x, p.y)
        }
        onCanceled: root.model.cancelGesture()
        onPressAndHold: mouse => {
            if (root.model.dragging) return
            held = true
            cables.open()
        }
    }

    Menu {
        id: cables
        objectName: "canvas.socketMenu"
        // Read once as it opens, so redraws while it is shown keep its items.
        property var list: []
        onAboutToShow: list = root.model.portCables(root.data_.index)
        onClosed: list = []
        Instantiator {
            model: cables.list
            delegate: MenuItem {
                required property var modelData
                text: modelData.text
                onTriggered: root.model.choose(modelData.id)
            }
            onObjectAdded: (index, object) => cables.insertItem(index, object)
            onObjectRemoved: (index, object) => cables.removeItem(object)
        }
    }
}
