import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// What the last action says (a save, an export, a version), for a moment at the foot of the view that
// holds it, over whatever the view shows: not every layout keeps a footer or a button that says it, and
// the person looks at the work. It never covers a control: in a short window a card's buttons reach the
// foot, so it rises to the nearest place clear of them.
Rectangle {
    id: notice
    property string text: ""
    property string design: "system"
    property int duration: 3200

    // Shows `said` for a moment; nothing for an empty text.
    function show(said) {
        notice.text = said
        if (said === "") return
        time.restart()
        place()
    }
    function place() {
        if (visible && parent) y = InSight3.clearY(notice, parent.height - 28 - height, 8)
    }

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: Math.min(label.implicitWidth + 36, (parent ? parent.width : 400) - 32)
    height: label.implicitHeight + 16
    onWidthChanged: place()
    onHeightChanged: place()
    Connections {
        target: notice.parent
        function onHeightChanged() { notice.place() }
    }
    // What it shows over may change while it is up: a card opens, a row is added, a button appears.
    Timer {
        interval: 250
        repeat: true
        running: notice.visible
        onTriggered: notice.place()
    }
    radius: height / 2
    color: Skin.panel
    border.color: Skin.outline
    visible: text !== ""
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    Text {
        id: label
        anchors.centerIn: parent
        width: parent.width - 36
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideMiddle
        text: notice.text
        color: Skin.titleInk
        font: Fonts.font(notice.design, "medium", 13)
    }
    Timer {
        id: time
        interval: notice.duration
        onTriggered: notice.text = ""
    }
}
