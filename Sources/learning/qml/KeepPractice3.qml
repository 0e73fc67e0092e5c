import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Learning

// The keep sheet: one button that keeps the practice project of `desk` as a new piece of the practice
// library, and the status line under it. `protection` (a PracticeGuard3) mirrors the keep in `writing`.
ColumnLayout {
    id: root
    objectName: "KeepPractice3"
    property QtObject desk: null
    property string title: ""
    property QtObject protection: null
    readonly property KeepPracticeModel3 keeper: model
    // After a successful keep.
    signal saved()

    spacing: 6

    KeepPracticeModel3 {
        id: model
        desk: root.desk
        title: root.title
        protection: root.protection
        onSaved: root.saved()
    }

    Pad {
        objectName: "practice.keep"
        Layout.fillWidth: true
        h: 44
        on: false
        text: model.text
        symbol: model.symbol
        enabled: !model.kept && !model.writing
        onClicked: model.keep()
    }

    Label {
        objectName: "practice.keep.status"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.pixelSize: 13
        text: model.status
        color: model.problem !== "" ? Skin.accent : Skin.muted
    }
}
