import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Editors

// The row above the piano roll: paging, following the playhead, bar edits, the scale guide, the grid,
// the pitch rows, zoom, the draw length, erasing and previewing. Only "Bar edits" reaches the project.
Row {
    id: bar
    required property QtObject editor
    property bool english: false
    spacing: 5
    height: 30

    function t(zh, en) { return english ? en : zh }

    Pad { objectName: "previousPage"; symbol: "chevron.left"; h: 30; enabled: editor.start !== 0; onClicked: editor.previousPage() }
    Pad {
        objectName: "followPlayhead"
        symbol: "scope"; h: 30; on: editor.following
        text: bar.english ? "Bar " + editor.barNumber : "第 " + editor.barNumber + " 小节"
        onClicked: editor.followPlayhead()
    }
    Pad { objectName: "nextPage"; symbol: "chevron.right"; h: 30; enabled: editor.start + editor.span < editor.total; onClicked: editor.nextPage() }
    Pad { objectName: "barEdits"; symbol: "square.stack"; h: 30; text: bar.t("小节编辑", "Bar edits"); onClicked: editor.openBarEdits() }
    ScaleMenu3 { visible: editor.scaleMenuShown; editor: bar.editor; english: bar.english }
    Pad {
        id: gridFace
        objectName: "gridMenu"
        symbol: "grid"; h: 30; on: true
        text: { editor.english; editor.grid; return editor.gridLabel() }
        onClicked: gridMenu.popup(gridFace, 0, gridFace.height)
        Menu {
            id: gridMenu
            Repeater {
                model: 8
                MenuItem {
                    text: { editor.english; return editor.gridLabels()[index] }
                    onTriggered: editor.grid = [1, 2, 3, 4, 6, 8, 12, 16][index]
                }
            }
        }
    }
    Pad { objectName: "rowsDown"; visible: !editor.drums; symbol: "arrow.down"; h: 30; enabled: editor.first !== editor.low; onClicked: editor.rowsDown() }
    Pad { objectName: "rowsUp"; visible: !editor.drums; symbol: "arrow.up"; h: 30; enabled: editor.first + editor.rows - 1 !== editor.high; onClicked: editor.rowsUp() }
    Pad { objectName: "zoomOut"; symbol: "minus.magnifyingglass"; h: 30; enabled: editor.window < 16; onClicked: editor.zoomOut() }
    Pad { objectName: "zoomIn"; symbol: "plus.magnifyingglass"; h: 30; enabled: editor.window > 1; onClicked: editor.zoomIn() }
    Pad {
        id: drawFace
        objectName: "drawMenu"
        symbol: "pencil"; h: 30
        text: bar.english ? "Draw · " + editor.drawLength : "写入 " + editor.drawLength + " 格"
        onClicked: drawMenu.popup(drawFace, 0, drawFace.height)
        Menu {
            id: drawMenu
            Repeater {
                model: [1, 2, 3, 4, 6, 8, 12, 16]
                MenuItem {
                    text: { editor.english; return editor.drawLabel(modelData) }
                    onTriggered: editor.drawLength = modelData
                }
            }
        }
    }
    Pad { objectName: "eraser"; symbol: "eraser"; h: 30; text: bar.t("擦除", "Erase"); on: editor.eraser; onClicked: editor.eraser = !editor.eraser }
    Pad { objectName: "audition"; symbol: "speaker.wave.2"; h: 30; text: bar.t("试听", "Preview"); on: editor.audition; onClicked: editor.audition = !editor.audition }
}
