import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// The input-channel sheet on its own, as the picker and the canvas open it; `applied` and `dismissed`
// count the caller's actions.
Item {
    id: root

    property string skin: "classic"
    property QtObject session
    property var port: ({})
    property string startBus: ""
    property int applied: 0
    property int dismissed: 0

    width: sheet.width
    height: sheet.height
    Skin.skin: skin

    AudioInputs3 {
        id: sheet
        session: root.session
        port: root.port
        startBus: root.startBus
        apply: () => root.applied++
        dismiss: () => root.dismissed++
    }
}
