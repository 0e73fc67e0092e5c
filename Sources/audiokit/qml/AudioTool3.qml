import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.AudioKit

// A toolbar button: a round face in the stand-alone window, a square hover-lit symbol elsewhere. `action`
// is emitted on a click while the kit is enabled.
Item {
    id: root

    property string icon
    property string title
    property bool highlighted: false
    signal action()

    readonly property bool standalone: AudioWindowKey3.audioWindow3
    readonly property bool kitEnabled: AudioWindowKey3.enabled
    readonly property bool over: hit.containsMouse

    function click() { if (kitEnabled) root.action() }

    implicitWidth: 30
    implicitHeight: 30
    opacity: kitEnabled ? 1 : 0.37
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: click()
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter) return
        event.accepted = true
        click()
    }
    AudioTip3 {
        text: root.title
        over: root.over
        pressed: hit.pressed
    }

    AudioCircle3 {
        visible: root.standalone
        anchors.centerIn: parent
        symbol: root.icon
        selected: root.highlighted
        size: 30
    }
    Rectangle {
        objectName: "toolBackground"
        visible: !root.standalone
        anchors.fill: parent
        radius: 8
        color: AudioKit3.inkAt(root.Skin, root.over && root.kitEnabled ? 0.1 : 0)
        Symbol {
            anchors.centerIn: parent
            name: root.icon
            size: 14
            color: root.highlighted ? AudioKit3.highlight(root.Skin) : AudioKit3.ink(root.Skin)
        }
    }
    MouseArea {
        id: hit
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.click()
    }
}
