import QtQuick
import QtQuick.Controls

// The tooltip of an audio control, laid over the control (or over the holder that takes its hover):
// shown while the pointer is over it with something to say. Once the control is pressed (an action
// taken, a menu or a sheet on its way) the tooltip goes, and comes back only when the pointer comes over
// the control again.
Item {
    id: tip

    property string text
    // The pointer over the control, and the control held down.
    property bool over: false
    property bool pressed: false
    property int delay: 600

    property bool spent: false
    readonly property bool shown: over && !spent && text !== ""

    anchors.fill: parent
    onOverChanged: if (!over) spent = false
    onPressedChanged: if (pressed) {
        spent = true
        ToolTip.hide()
    }
    // The shared tip takes its text when asked to show: a text that changes while it waits out its delay
    // would open it with the old one. Asked again, it shows the new one.
    onTextChanged: if (shown) ToolTip.show(text)

    ToolTip.text: text
    ToolTip.delay: delay
    ToolTip.visible: shown
}
