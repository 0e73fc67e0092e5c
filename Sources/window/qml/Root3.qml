// The main window's content: the studio window while the stage produces, the performance desk
// otherwise (from the view registry), over the window's one desk.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

Item {
    id: windowContent
    required property Studio studio
    property AudioTermination3 audioTermination3: null
    readonly property WindowRoot3 model: model
    readonly property var desk: model.desk

    WindowRoot3 {
        id: model
        studio: windowContent.studio
        window: windowContent.Window.window
    }

    Component.onCompleted: model.appeared()
    Component.onDestruction: model.disappeared()

    StudioLayers3 {
        anchors.fill: parent
        key: model.producing
        kind: "navigation"

        Arrival3 {
            width: windowContent.width
            height: windowContent.height
            shown: model.producing
            Loader {
                anchors.fill: parent
                active: model.producing
                sourceComponent: StudioView3 {
                    root: model
                    audioTermination3: windowContent.audioTermination3
                }
            }
        }
        Arrival3 {
            width: windowContent.width
            height: windowContent.height
            shown: !model.producing
            Loader {
                anchors.fill: parent
                active: !model.producing
                sourceComponent: Item {
                    // While the performance desk shows, the menu bar reads the stage's target.
                    EditFocus3 {
                        key: EditFocus3.StudioMenu
                        menu: model
                        scene: true
                    }
                    EditFocus3 {
                        key: EditFocus3.MusicEdits
                        source: model.stageCommands
                        scene: true
                    }
                    RegisteredView3 {
                        id: rack
                        anchors.fill: parent
                        name: "Rack"
                        properties: ({ studio: windowContent.studio })
                        // Leaving the window releases the stage's held notes and keys; the desk reads
                        // the window's phase (0 active, 1 inactive, 2 background).
                        function passPhase() {
                            if (rack.item && "scenePhase" in rack.item) rack.item.scenePhase = model.phase
                        }
                        onItemChanged: passPhase()
                        Connections {
                            target: model
                            function onPhaseChanged() { rack.passPhase() }
                        }
                    }
                }
            }
        }
    }
}
