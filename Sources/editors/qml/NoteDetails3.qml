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
    // The width the row is shown in (0: no limit). Its three sliders give up width, down to a usable
    // least, so that the whole row, Quantize last, stays in sight.
    property real room: 0
    readonly property real others: deleteFace.implicitWidth + hearFace.implicitWidth
                                   + (scaleText.visible ? scaleText.implicitWidth + spacing : 0)
                                   + pitchPair.implicitWidth + startPair.implicitWidth + lengthPair.implicitWidth
                                   + velocityFader.labelWidth + styleFace.implicitWidth + bendFader.labelWidth
                                   + lagFader.labelWidth + copyFace.implicitWidth + quantizeFace.implicitWidth
                                   + 10 * spacing
    readonly property real sliderWidth: room > 0 ? Math.max(Math.min((room - others) / 3, 130), 56) : 130
    spacing: 6
    height: 32

    function t(zh, en) { return english ? en : zh }
    function fixed3(v) { return (v === undefined ? 0 : v).toFixed(3) }

    Pad { id: deleteFace; objectName: "deleteNote"; symbol: "trash"; h: 30; onClicked: editor.deleteActive() }
    Pad { id: hearFace; objectName: "hearNote"; symbol: "speaker.wave.2"; h: 30; on: true; text: row.note.label || ""; onClicked: editor.auditionActive() }
    Text {
        id: scaleText
        objectName: "noteScale"
        anchors.verticalCenter: parent.verticalCenter
        visible: text !== ""
        text: { row.note; editor.caption; editor.english; return editor.detailsScale() }
        color: Skin.accent
        font: Fonts.font("system", "regular", 12)
    }
    NotePair3 { id: pitchPair; title: row.t("移调", "Pitch"); onStep: d => editor.stepPitch(d) }
    NotePair3 { id: startPair; title: row.t("位置 ", "Start ") + row.fixed3(row.note.start); onStep: d => editor.stepStart(d) }
    NotePair3 { id: lengthPair; title: row.t("时长 ", "Length ") + row.fixed3(row.note.duration); onStep: d => editor.stepDuration(d) }
    NoteFader3 {
        id: velocityFader
        objectName: "velocityFader"
        sliderWidth: row.sliderWidth
        title: row.t("力度", "Velocity"); value: row.note.velocity || 0; from: 1; to: 127; step: 1
        onCommit: v => editor.setVelocity(v)
    }
    Pad {
        id: styleFace
        objectName: "styleMenu"
        symbol: "music.note"; h: 30
        text: { editor.english; return editor.styleTitle(row.note.style || "normal") }
        onClicked: styleMenu.popup(styleFace, 0, styleFace.height)
        Menu {
            id: styleMenu
            Repeater {
                model: editor.styleKeys()
                MenuItem {
                    text: { editor.english; return editor.styleTitle(modelData) }
                    onTriggered: editor.setStyle(modelData)
                }
            }
        }
    }
    NoteFader3 {
        id: bendFader
        objectName: "bendFader"
        sliderWidth: row.sliderWidth
        title: row.t("弯音", "Bend"); value: row.note.bend || 0; from: -24; to: 24; step: 0.1
        onCommit: v => editor.setBend(v)
    }
    NoteFader3 {
        id: lagFader
        objectName: "lagFader"
        sliderWidth: row.sliderWidth
        title: row.t("延迟 ms", "Lag ms"); value: (row.note.lag || 0) * 1000; from: 0; to: 300; step: 1
        onCommit: v => editor.setLagMs(v)
    }
    Pad { id: copyFace; objectName: "copyNote"; symbol: "plus.square.on.square"; h: 30; text: row.t("复制", "Copy"); onClicked: editor.copyActive() }
    Pad { id: quantizeFace; objectName: "quantizeNote"; symbol: "grid"; h: 30; text: row.t("量化", "Quantize"); onClicked: editor.quantizeActive() }
}
