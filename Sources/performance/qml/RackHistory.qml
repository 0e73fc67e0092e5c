// The stage undo and redo pair; each arrow bounces when its step is taken.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

RowLayout {
    id: pair
    required property QtObject rack
    required property QtObject studio
    readonly property bool en: studio ? studio.enMode : false
    spacing: 5

    Repeater {
        model: [false, true]
        StudioPress3 {
            id: button
            required property bool modelData
            readonly property bool forward: modelData
            objectName: forward ? "stage.redo" : "stage.undo"
            enabled: forward ? pair.rack.redoEnabled : pair.rack.undoEnabled
            Accessible.role: Accessible.Button
            Accessible.name: pair.studio ? (forward ? pair.studio.redoTitle : pair.studio.undoTitle) : ""
            ToolTip.visible: hovered
            ToolTip.text: forward ? (pair.en ? "Redo Ctrl+Shift+Z" : "重做 Ctrl+Shift+Z")
                                  : (pair.en ? "Undo Ctrl+Z" : "撤销 Ctrl+Z")
            onClicked: forward ? pair.rack.redo() : pair.rack.undo()
            contentItem: Face {
                h: 32
                implicitWidth: 40
                HistoryArrow3 {
                    anchors.centerIn: parent
                    name: button.forward ? "arrow.uturn.forward" : "arrow.uturn.backward"
                    color: Skin.titleInk
                    size: 15
                    step: pair.rack.historyFeedback ? (button.forward ? pair.rack.historyFeedback.redo
                                                                      : pair.rack.historyFeedback.undo) : 0
                }
            }
        }
    }
}
