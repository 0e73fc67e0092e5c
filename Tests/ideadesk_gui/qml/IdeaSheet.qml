import QtQuick
import Quillmar.Frame

// The ideas sheet as the studio window hosts it, by its registered name, in one skin; its dismissals are
// counted in `dismissals`.
Rectangle {
    id: root
    property string skin: "classic"
    property var desk: null
    property var studio: null
    property int dismissals: 0
    Skin.skin: skin
    color: Skin.panel
    width: 640
    property int sheetHeight: 630
    height: sheetHeight
    RegisteredView3 {
        id: sheet
        objectName: "host"
        anchors.fill: parent
        name: "IdeaDesk3"
        properties: ({ studio: root.studio, desk: root.desk })
        Connections {
            target: sheet.item
            ignoreUnknownSignals: true
            function onDismissed() { root.dismissals += 1 }
        }
    }
}
