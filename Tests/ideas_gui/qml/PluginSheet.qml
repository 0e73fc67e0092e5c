import QtQuick
import Quillmar.Frame
import Quillmar.Ideas

// The plug-in panel in one skin, over a private folder; what it hands to its owner is kept in `handed`.
Rectangle {
    id: root
    property string skin: "classic"
    property string library: ""
    property bool ready: true
    property var handed: []
    Skin.skin: skin
    color: Skin.panel
    width: 460
    height: 560
    PluginPanel3 {
        objectName: "sheet"
        anchors.fill: parent
        anchors.margins: 12
        library: root.library
        ready: root.ready
        preview: function(json) { root.handed = root.handed.concat([json]) }
    }
}
