import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit

// Undo and redo of one application's playback settings. `facts` carries canUndo, canRedo and the two
// accessibility labels of the routed application `app`.
Row {
    id: root

    required property string app
    required property var facts
    required property QtObject view

    spacing: 2

    Repeater {
        model: [false, true]
        delegate: AbstractButton {
            id: step
            required property bool modelData
            readonly property bool can: modelData ? root.facts.canRedo === true : root.facts.canUndo === true
            objectName: (modelData ? "routeRedo." : "routeUndo.") + root.app
            width: 26
            height: 26
            enabled: can
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: (modelData ? root.facts.redoLabel : root.facts.undoLabel) || ""
            AudioTip3 {
                text: step.Accessible.name
                over: step.hovered
                pressed: step.pressed
            }
            onClicked: root.view.routeHistory(root.app, modelData)
            contentItem: Symbol {
                name: step.modelData ? "arrow.uturn.forward" : "arrow.uturn.backward"
                size: 12
                color: AudioKit3.ink(step.Skin)
                opacity: step.can ? 1 : 0.35
            }
            background: Rectangle {
                radius: 6
                color: step.hovered && step.can ? AudioKit3.inkAt(step.Skin, 0.08) : "transparent"
            }
        }
    }
}
