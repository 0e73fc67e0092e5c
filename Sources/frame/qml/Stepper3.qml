import QtQuick
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

// A stepper: the frame's minus and plus keys on a whole number, dimmed at either end of its range. It
// shows no number of its own; the label beside it says the value, so the number is read once.
RowLayout {
    id: stepper

    property int value
    property int from: 0
    property int to: 99
    property int stepSize: 1
    // What the keys change, for their accessibility names ("Meter   4").
    property string label
    property real h: 26
    readonly property bool english: StudioLanguage.english
    signal moved(int value)

    spacing: 2
    Accessible.role: Accessible.SpinBox
    Accessible.name: label
    activeFocusOnTab: true
    Keys.onUpPressed: if (value < to) moved(Math.min(to, value + stepSize))
    Keys.onDownPressed: if (value > from) moved(Math.max(from, value - stepSize))

    StudioPress3 {
        objectName: stepper.objectName + ".down"
        enabled: stepper.value > stepper.from
        Accessible.role: Accessible.Button
        Accessible.name: (stepper.english ? "Decrease " : "减少 ") + stepper.label
        onClicked: stepper.moved(Math.max(stepper.from, stepper.value - stepper.stepSize))
        contentItem: Face { symbol: "minus"; h: stepper.h; opacity: enabled ? 1 : 0.45 }
    }
    StudioPress3 {
        objectName: stepper.objectName + ".up"
        enabled: stepper.value < stepper.to
        Accessible.role: Accessible.Button
        Accessible.name: (stepper.english ? "Increase " : "增加 ") + stepper.label
        onClicked: stepper.moved(Math.min(stepper.to, stepper.value + stepper.stepSize))
        contentItem: Face { symbol: "plus"; h: stepper.h; opacity: enabled ? 1 : 0.45 }
    }
}
