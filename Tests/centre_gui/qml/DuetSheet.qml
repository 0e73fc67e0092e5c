import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Learning

Rectangle {
    id: sheet
    property string skin: "classic"
    property QtObject session: null
    property int phase: 0
    property bool withOpen: true
    property bool shown: true
    property var opened: []
    function record(text) { opened = opened.concat([text]) }
    Skin.skin: skin
    width: 760
    height: 760
    color: Skin.base

    DuetView3 {
        objectName: "page"
        anchors.fill: parent
        anchors.margins: 16
        visible: sheet.shown
        session: sheet.session
        device: "duet-device"
        phase: sheet.phase
        open: sheet.withOpen ? sheet.record : null
    }
}
