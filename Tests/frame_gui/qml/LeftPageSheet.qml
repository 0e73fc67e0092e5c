import QtQuick
import Quillmar.Frame

// A page a Loader lets go of while its pad's face is still lighting up.
Item {
    id: sheet
    property bool first: true
    property bool lit: false
    width: 200
    height: 80

    Loader {
        anchors.fill: parent
        sourceComponent: sheet.first ? padPage : emptyPage
    }
    Component {
        id: padPage
        Pad { objectName: "leftPad"; text: "Pad"; on: sheet.lit }
    }
    Component {
        id: emptyPage
        Item {}
    }
}
