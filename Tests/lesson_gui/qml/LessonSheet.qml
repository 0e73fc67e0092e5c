import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Learning

Rectangle {
    id: sheet
    property string skin: "classic"
    property QtObject exercise: null
    property int advanced: 0
    property int retried: 0
    property QtObject centre: QtObject { property int phase: 0 }
    Skin.skin: skin
    width: 900
    height: 760
    color: Skin.base

    LessonExercise3 {
        objectName: "page"
        anchors.fill: parent
        anchors.margins: 16
        exercise: sheet.exercise
        view: sheet.centre
        onAdvance: sheet.advanced += 1
        onRetry: sheet.retried += 1
    }
}
