// The editor or project panel of a dock tab in the skin's rounded panel, from the view registry by its
// name; a tab outside the eight, 7 included, gives the master panel.
import QtQuick
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

Item {
    id: panel
    required property var view
    required property var desk
    property int index: 0
    property real panelHeight: height
    readonly property var names: ["NoteEdit3", "Automation3", "Mixer3", "TempoPanel3", "WaveEdit3", "TonePanel3",
                                  "RoomPanel3"]
    readonly property string viewName: index >= 0 && index < names.length ? names[index] : "MasterPanel3"

    readonly property real pianoHeight: Math.max(panelHeight - 83, 124)

    // Every hosted view takes the desk; the note editor also its piano height, kept in step below.
    function properties() {
        return panel.index === 0 ? { desk: panel.desk, pianoHeight: panel.pianoHeight } : { desk: panel.desk }
    }

    Rectangle {
        anchors.fill: parent
        radius: Skin.radius
        color: Skin.panel
        border.width: Skin.skin === "classic" ? 0 : 1
        border.color: Qt.rgba(Skin.outline.r, Skin.outline.g, Skin.outline.b, 0.5)
    }
    StudioLayers3 {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        key: panel.index
        kind: "panel"
        RegisteredView3 {
            id: host
            objectName: "studio.editor"
            width: panel.width - 16
            height: panel.height - 10
            name: panel.viewName
            properties: panel.properties()
            Binding {
                target: host.item
                property: "pianoHeight"
                value: panel.pianoHeight
                when: panel.index === 0 && host.registered && host.item !== null
            }
        }
    }
}
