// The desk's file controls: the library, the project menu, Save and the export menu.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

RowLayout {
    id: files
    required property QtObject rack
    required property QtObject studio
    readonly property bool en: studio ? studio.enMode : false
    readonly property bool agent: studio ? studio.agentEnabled : false
    readonly property bool rec: studio ? studio.rec : false
    spacing: 5

    RackLibrary { rack: files.rack; studio: files.studio }

    StudioMenuStyle3 {
        id: projectButton
        objectName: "stage.project"
        text: files.en ? "Project" : "工程"
        padding: 0
        menu: project
        contentItem: Face {
            text: projectButton.text
            symbol: files.agent ? "terminal" : "folder"
            on: files.agent
            h: 35
        }
        Menu {
            id: project
            objectName: "stage.projectMenu"
            MenuItem { text: files.en ? "Production desk" : "返回制作台"; onTriggered: files.rack.backToStudio() }
            // A menu takes a lone "&" for a shortcut mark: doubled, it shows.
            MenuItem { text: files.en ? "Mix reverb · Room && sends" : "编曲混响 · 空间与发送"; onTriggered: files.rack.open("reverb") }
            MenuItem { text: files.en ? "Guitar blueprint" : "吉他效果器蓝图"; onTriggered: files.rack.open("blueprint") }
            MenuItem { text: files.en ? "Guitar scenes" : "效果器时间编排"; onTriggered: files.rack.open("scenes") }
            Menu {
                objectName: "stage.advanced"
                title: StudioLanguage.english ? "Advanced" : "进阶工具"
                MenuItem { text: files.en ? "Score editor · ABC / JS" : "脚本编曲 · ABC / JS"; onTriggered: files.rack.open("script") }
                MenuItem {
                    objectName: "stage.agent"
                    text: files.agent ? (files.en ? "Disable local agent" : "关闭本机 Agent 控制")
                                      : (files.en ? "Enable local agent" : "开启本机 Agent 控制")
                    onTriggered: files.rack.toggleAgent()
                }
            }
            MenuSeparator {}
            MenuItem { text: files.en ? "Jade Steps · Canon in D" : "玉阶听泉 · 国风卡农"; onTriggered: files.rack.open("jade") }
            MenuItem { text: files.en ? "Canon in D · Rock" : "摇滚卡农 · D 大调"; onTriggered: files.rack.open("canon") }
            MenuSeparator {}
            MenuItem { text: files.en ? "New project" : "新建空白工程"; onTriggered: files.rack.open("new") }
            MenuItem { text: files.en ? "Open project" : "打开工程文件"; onTriggered: files.rack.open("open") }
            MenuItem { text: files.en ? "Export project with voice" : "导出工程文件（含录音）"; onTriggered: files.rack.exportSong("json", -1) }
            MenuSeparator {}
            MenuItem { text: files.en ? "Rock · Dawn Highway" : "摇滚 · 破晓公路"; onTriggered: files.rack.open("demo") }
            MenuItem { text: files.en ? "Classical · Courtyard Serenade" : "古典 · 庭院小夜曲"; onTriggered: files.rack.open("classical") }
            MenuItem { text: files.en ? "Starlight" : "管弦示例 · 星河"; onTriggered: files.rack.open("stars") }
        }
    }

    Pad {
        objectName: "stage.save"
        readonly property string notice: files.studio ? files.studio.notice : ""
        text: notice !== "" ? StudioLanguage.label(notice, StudioLanguage.english) : (files.en ? "Save" : "保存")
        symbol: "square.and.arrow.down"
        h: 35
        enabled: !files.rec
        onClicked: files.rack.save()
    }

    StudioMenuStyle3 {
        id: exportButton
        objectName: "stage.export"
        text: files.en ? "Export" : "导出"
        padding: 0
        menu: exports
        contentItem: Face { text: exportButton.text; symbol: "square.and.arrow.up"; h: 35 }
        Menu {
            id: exports
            objectName: "stage.exportMenu"
            MenuItem { text: files.en ? "Mix WAV" : "混音 WAV"; onTriggered: files.rack.exportSong("wav", -1) }
            Menu {
                id: stems
                objectName: "stage.stems"
                title: files.en ? "Stems WAV" : "独轨 WAV"
                Instantiator {
                    model: files.rack.stems
                    delegate: MenuItem {
                        objectName: "stage.stem." + modelData.track
                        text: modelData.name
                        enabled: modelData.notes
                        onTriggered: files.rack.exportSong("wav", modelData.track)
                    }
                    onObjectAdded: (index, object) => stems.insertItem(index, object)
                    onObjectRemoved: (index, object) => stems.removeItem(object)
                }
            }
            MenuItem { text: files.en ? "Multitrack MIDI" : "多轨 MIDI"; onTriggered: files.rack.exportSong("mid", -1) }
            MenuItem { text: "JSON"; onTriggered: files.rack.exportSong("json", -1) }
        }
    }
}
