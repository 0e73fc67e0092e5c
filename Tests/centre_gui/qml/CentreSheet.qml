import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Learning

// The centre as the studio's card hosts it, over a stand-in for the studio's view that counts what the
// centre asks of it; `standalone` hosts it without one.
Rectangle {
    id: sheet
    property string skin: "classic"
    property bool standalone: false
    property bool earOffered: true
    property int relatedTab: 0
    property int dismissals: 0
    readonly property QtObject host: host
    Skin.skin: skin
    width: 820
    height: 640
    color: Skin.base

    QtObject {
        id: host
        property int phase: 0
        property bool earPracticeOffered: sheet.earOffered
        property int closes: 0
        property int ears: 0
        property var opened: []
        function closeSheet() { closes += 1 }
        function earPracticeFromLearning() { ears += 1 }
        function openLearningPiece(text) { opened = opened.concat([text]) }
    }

    LearningPath3 {
        objectName: "centre"
        anchors.fill: parent
        view: sheet.standalone ? null : host
        device: "centre-device"
        relatedTab: sheet.relatedTab
        relatedInstrument: -1
        onDismissed: sheet.dismissals += 1
    }
}
