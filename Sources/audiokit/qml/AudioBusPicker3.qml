import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.AudioKit

// A picker of the patch's buses: `buses` as {id, name}, `current` the chosen id; `chosen` reports a pick.
// The label before it is shown unless `labelHidden`; the accessible name is the label's unless given.
Row {
    id: picker

    property var buses: []
    property string current: ""
    property string label
    property bool labelHidden: false
    property string accessibleName: label
    readonly property string currentName: {
        for (const b of buses) if (b.id === current) return b.name
        return ""
    }
    signal chosen(string id)

    spacing: 6

    Text {
        visible: !picker.labelHidden
        anchors.verticalCenter: parent.verticalCenter
        text: picker.label
        color: AudioKit3.ink(picker.Skin)
        font: AudioKit3.body
    }
    AudioMenu3 {
        id: button
        objectName: "busPicker"
        anchors.verticalCenter: parent.verticalCenter
        text: picker.currentName
        symbol: "chevron.down"
        Accessible.name: picker.accessibleName
        Accessible.description: picker.currentName
        menu: Menu {
            objectName: "busMenu"
            Repeater {
                model: picker.buses
                MenuItem {
                    required property var modelData
                    objectName: "busItem." + modelData.name
                    text: modelData.name
                    checkable: true
                    checked: modelData.id === picker.current
                    onTriggered: picker.chosen(modelData.id)
                }
            }
        }
    }
}
