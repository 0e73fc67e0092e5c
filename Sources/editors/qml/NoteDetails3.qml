import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Editors

// The chosen note's values, each edited on its own as one commit of the track.
Row {
    id: row
    required property QtObject editor
    property bool english: false
    readonly property var note: editor.active
    spacing: 6
    height: 32

    function t(zh, en) { return english ? en : zh }
    function fixed3(v) { return (v === undefined ? 0 : v).toFixed(3) }

    Pad { objectName: "deleteNote"; symbol: "trash"; h: 30; onClicked: editor.deleteActive() }
    Pad { objectName: "hearNote"; symbol: "speaker.wave.2"; h: 30; on: true; text: row.note.label || ""; onClicked: editor.auditionActive() }
    Text {
        objectName: "noteScale"
        anchors.verticalCenter: parent.verticalCenter
        visible: text !== ""
        text: { row.note; editor.caption; row.english; return editor.detailsScale() }
        color: Skin.accent
        font: Fonts.font("system", "regular", 12)
    }
    NotePair3 { title: row.t("移调", "Pitch"); onStep: d => editor.stepPitch(d) }
    NotePair3 { title: row.t("位置 ", "Start ") + row.fixed3(row.note.start); onStep: d => editor.stepStart(d) }
    NotePair3 { title: row.t("时长 ", "Length ") + row.fixed3(row.note.duration); onStep: d => editor.stepDuration(d) }
    NoteFader3 {
        objectName: "velocityFader"
        title: row.t("力度", "Velocity"); value: row.note.velocity || 0; from: 1; to: 127; step: 1
        onCommit: v => editor.setVelocity(v)
    }
    Pad {
        id: styleFace
        objectName: "styleMenu"
        symbol: "music.note"; h: 30
        text: { row.english; return editor.styleTitle(row.note.style || "normal") }
        onClicked: styleMenu.popup(styleFace, 0, styleFace.height)
        Menu {
            id: styleMenu
            Repeater {
                model: editor.styleKeys()
                MenuItem {
                    text: { row.english; return editor.styleTitle(modelData) }
                    onTriggered: editor.setStyle(modelData)
                }
            }
        }
    }
    NoteFader3 {
        objectName: "bendFader"
        title: row.t("弯音", "Bend"); value: row.note.bend || 0; from: -24; to: 24; step: 0.1
        onCommit: v => editor.setBend(v)
    }
    NoteFader3 {
        objectName: "lagFader"
        title: row.t("延迟 ms", "Lag ms"); value: (row.note.lag || 0) * 1000; from: 0; to: 300; step: 1
        onCommit: v => editor.setLagMs(v)
    }
    Pad { objectName: "copyNote"; symbol: "plus.square.on.square"; h: 30; text: row.t("复制", "Copy"); onClicked: editor.copyActive() }
    Pad { objectName: "quantizeNote"; symbol: "grid"; h: 30; text: row.t("量化", "Quantize"); onClicked: editor.quantizeActive() }
}
