// A view of another library, found by its name in the view registry. `properties` are given to it when
// it is made (required properties included); a name nobody registered shows a labelled placeholder whose
// objectName is that name, so a host can be exercised before the view exists.
import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio

Item {
    id: host
    required property string name
    property var properties: ({})
    readonly property Item item: loader.item
    readonly property bool registered: ViewRegistry3.names.indexOf(name) >= 0

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    // A host's `properties` binding can still be unevaluated when this item completes (it then reads
    // undefined); the view waits for the first real object instead of being made without its inputs.
    property bool waiting: false

    function reload() {
        host.waiting = host.registered && (host.properties === undefined || host.properties === null)
        if (host.waiting)
            loader.sourceComponent = null
        else if (host.registered)
            loader.setSource(ViewRegistry3.url(host.name), host.properties)
        else
            loader.sourceComponent = placeholder
    }

    Component.onCompleted: reload()
    onPropertiesChanged: if (host.waiting) reload()
    onNameChanged: reload()
    onRegisteredChanged: reload()

    Loader {
        id: loader
        anchors.fill: parent
    }

    Component {
        id: placeholder
        Item {
            objectName: host.name
            Label {
                anchors.centerIn: parent
                text: host.name
                color: Skin.muted
                opacity: 0.55
            }
        }
    }
}
