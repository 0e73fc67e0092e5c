// A view of another library, found by its name in the view registry. Of `properties` it is given, when it
// is made, only those its registration declares (required ones included); in a debug build or a test run
// any other is reported as a broken contract, in the program it is dropped. A name nobody registered shows
// a placeholder: the tool's title (the host's `title`, else the registry's for that name) and a note that
// it is not part of this version. Its objectName is that name, so a host can be exercised before the view
// exists; when the registry already declares what that view will take, the host is held to it too.
import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio

Item {
    id: host
    required property string name
    property var properties: ({})
    // The placeholder's heading, already in the interface language; empty takes the registry's.
    property string title: ""
    readonly property Item item: loader.item
    readonly property bool registered: ViewRegistry3.names.indexOf(name) >= 0
    // The name whose view `item` is ("" while none is made): a host's binding into the item checks it, as
    // `name` can already say the next view while the last one is still shown.
    readonly property string shown: loader.item && host.made !== "" ? host.made : ""
    property string made: ""

    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    // A host's `properties` binding can still be unevaluated when this item completes (it then reads
    // undefined); the view waits for the first real object instead of being made without its inputs.
    property bool waiting: false
    // A host whose name and properties follow the same state sees them change one after the other: a name
    // that arrives with the last view's properties waits for its own before its view is made.
    property bool pending: false

    // The host's properties that the view under `name` does not declare.
    function undeclared() {
        const declared = ViewRegistry3.declared(host.name)
        const out = []
        if (host.properties)
            for (const k in host.properties)
                if (!(k in declared)) out.push(k)
        return out
    }
    function given() {
        const declared = ViewRegistry3.declared(host.name)
        const out = {}
        for (const k in host.properties)
            if (k in declared) out[k] = host.properties[k]
        return out
    }
    // The first named item from here up, for a report that says which host broke the contract.
    function hostName() {
        for (let i = host; i; i = i.parent)
            if (i.objectName !== "") return i.objectName
        return "?"
    }

    function reload() {
        host.pending = false
        host.made = ""
        host.waiting = host.registered && (host.properties === undefined || host.properties === null)
        if (host.waiting) {
            loader.sourceComponent = null
        } else if (host.registered) {
            const extra = host.undeclared()
            loader.setSource(ViewRegistry3.url(host.name), host.given())
            host.made = host.name
            ViewRegistry3.made(host.hostName(), host.name, extra, loader.item)
        } else {
            loader.sourceComponent = placeholder
            // A view still to come is held to what it will take.
            if (ViewRegistry3.declares(host.name) && host.properties)
                ViewRegistry3.made(host.hostName(), host.name, host.undeclared(), null)
        }
    }
    function settle() {
        if (host.pending) reload()
    }

    // Handlers wait for completion: until then the first values are still arriving, and the view is made once.
    property bool complete: false
    Component.onCompleted: {
        host.complete = true
        reload()
    }
    onPropertiesChanged: if (host.complete && (host.waiting || host.pending)) reload()
    onNameChanged: {
        if (!host.complete) return
        if (host.registered && host.properties && host.undeclared().length > 0) {
            host.pending = true
            host.made = ""
            loader.sourceComponent = null
            Qt.callLater(host.settle)
        } else {
            reload()
        }
    }
    onRegisteredChanged: if (host.complete) reload()

    Loader {
        id: loader
        anchors.fill: parent
    }

    Component {
        id: placeholder
        Rectangle {
            id: absent
            objectName: host.name
            readonly property bool english: StudioLanguage.english
            readonly property string heading: host.title !== "" ? host.title
                                              : ViewRegistry3.title(host.name, english) !== "" ? ViewRegistry3.title(host.name, english)
                                              : english ? "This tool" : "此工具"
            // Small of its own, so a host that sizes by it never grows past the view it stands for.
            implicitWidth: 260
            implicitHeight: notice.implicitHeight + 24
            radius: Skin.radius
            color: Skin.panel
            clip: true
            Column {
                id: notice
                anchors.centerIn: parent
                width: Math.max(Math.min(absent.width - 24, 360), 0)
                spacing: 4
                Label {
                    objectName: "placeholder.title"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: absent.heading
                    color: Skin.titleInk
                    font.bold: true
                }
                Label {
                    objectName: "placeholder.note"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    text: absent.english ? "This tool is not available in this version." : "此版本暂不提供该工具。"
                    color: Skin.muted
                }
            }
        }
    }
}
