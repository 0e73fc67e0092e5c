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
    // The track editors (notes, automation, audio) take the focused track as identity: focusing another
    // track makes them afresh, with their start values.
    readonly property bool trackEditor: index === 0 || index === 1 || index === 4
    // Read again on every session change (the revision), so a new focus is seen.
    readonly property string identity: desk && trackEditor && desk.controlRevision !== undefined ? view.focusIdentity() : ""
    property string madeFor
    onIdentityChanged: if (maker.item && maker.item.item && madeFor !== "" && identity !== "" && identity !== madeFor) maker.item.reload()

    // Every hosted view takes the desk. The note editor's piano height is bound below once it is made:
    // on a tab change the name changes before these properties do, and another view has no piano height.
    function properties() {
        return { desk: panel.desk }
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
        // The hosted view is made once the window has painted its first frame, so the window shows at once;
        // until then the panel's own background stands in its place.
        Loader {
            id: maker
            active: panel.view && panel.view.painted === true
            sourceComponent: RegisteredView3 {
                id: host
                objectName: "studio.editor"
                width: panel.width - 16
                height: panel.height - 10
                name: panel.viewName
                properties: panel.properties()
                // The host's start values, given once the view is made and only to a view that has them: on a tab
                // change the name changes before these properties do.
                onItemChanged: {
                    const item = host.item
                    if (!item) return
                    panel.madeFor = panel.identity
                    if (item.pianoHeight !== undefined)
                        item.pianoHeight = Qt.binding(function() { return panel.pianoHeight })
                    // The mixer's slim strips follow the layout switch.
                    if (panel.viewName === "Mixer3" && item.narrow !== undefined)
                        item.narrow = Qt.binding(function() { return panel.view.slimMixer })
                    // The tone panel: rows 26 high, 4 apart, and its instruments button opens the instruments tool.
                    if (panel.viewName === "TonePanel3") {
                        if (item.row !== undefined) item.row = 26
                        if (item.gap !== undefined) item.gap = 4
                        if (item.perform !== undefined) item.perform = function() { panel.view.perform("tool:instruments") }
                    }
                }
            }
        }
    }
}
