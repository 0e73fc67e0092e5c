import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

// The lesson's own tool below the actions row: the studio tool it teaches, over the lesson desk of
// `exercise`, or the open button of its panel sheet.
Item {
    id: tools
    objectName: "learn.tool"
    property QtObject exercise: null
    property var view: null

    readonly property bool english: StudioLanguage.english
    readonly property string lesson: exercise ? exercise.lesson : ""
    readonly property QtObject d: exercise ? exercise.desk : null
    readonly property QtObject session: exercise ? exercise.session : null
    readonly property color ink: Skin.isLight ? "#202739" : "white"
    function t(zh, en) { return english ? en : zh }
    readonly property var sheetTitles: ({
        "record": t("四小节跟录", "Record four bars"),
        "pedals": t("蓝图", "Blueprint"),
        "compare": t("效果器对比", "Compare rigs"),
        "strudel": "Strudel"
    })

    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        width: tools.width
        sourceComponent: {
            switch (tools.lesson) {
            case "listen": return listenTool
            case "select": return selectTool
            case "tone": return toneTool
            case "tempo": return tempoTool
            case "undo": return noteTool
            case "place": return placeTool
            case "mix": case "pan": case "reverb": return mixerTool
            case "automation": return automationTool
            case "master": return masterTool
            case "record": case "pedals": case "compare": case "strudel": return openTool
            case "plugins": return pluginTool
            }
            return null
        }
    }

    Component {
        id: listenTool
        ColumnLayout {
            id: cells
            spacing: 8
            readonly property int beat: tools.d ? Math.floor(tools.d.cursor) % 4 : 0
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: 4
                    Rectangle {
                        required property int index
                        objectName: "learn.beat." + index
                        readonly property bool lit: tools.d !== null && tools.d.playing && cells.beat === index
                        Layout.fillWidth: true
                        implicitHeight: 36
                        radius: Skin.radius
                        color: lit ? Skin.accent : Skin.panel
                        Label {
                            anchors.centerIn: parent
                            text: index + 1
                            font.bold: true
                            color: parent.lit ? "white" : (Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white")
                        }
                    }
                }
            }
            RegisteredView3 {
                Layout.fillWidth: true
                Layout.preferredHeight: 176
                name: "LaneBook3"
                enabled: false
                Accessible.ignored: true
                properties: ({ desk: tools.d, zoom: tools.exercise ? tools.exercise.zoom : 1 })
            }
        }
    }

    Component {
        id: selectTool
        RegisteredView3 {
            implicitHeight: 202
            name: "LaneBook3"
            properties: ({ desk: tools.d, zoom: tools.exercise.zoom, rename: function() {}, landscape: false,
                           compactRows: false })
        }
    }

    Component {
        id: toneTool
        StudioMenuStyle3 {
            objectName: "learn.voice"
            implicitHeight: 48
            text: tools.t("音色", "Voice")
            menu: Menu {
                id: voiceMenu
                Repeater {
                    model: tools.exercise ? tools.exercise.voices : []
                    MenuItem {
                        required property int index
                        required property string modelData
                        objectName: "learn.voice." + index
                        text: modelData
                        onTriggered: tools.exercise.chooseVoice(index)
                    }
                }
            }
            onClicked: { dress(voiceMenu); voiceMenu.popup(this, 0, height) }
        }
    }

    Component {
        id: tempoTool
        RegisteredView3 { implicitHeight: 280; name: "TempoPanel3"; properties: ({ desk: tools.d }) }
    }

    Component {
        id: noteTool
        RegisteredView3 { implicitHeight: 260; name: "NoteEdit3"; properties: ({ desk: tools.d, pianoHeight: 164 }) }
    }

    Component {
        id: mixerTool
        RegisteredView3 { implicitHeight: 280; name: "Mixer3"; properties: ({ desk: tools.d, narrow: false }) }
    }

    Component {
        id: automationTool
        RegisteredView3 { implicitHeight: 270; name: "Automation3"; properties: ({ desk: tools.d }) }
    }

    Component {
        id: placeTool
        ColumnLayout {
            spacing: 8
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 10
                enabled: tools.exercise ? !tools.exercise.passed && tools.exercise.placement !== "originalChanged" : false
                Label { text: tools.t("第 3 拍", "Beat 3"); color: tools.ink; font.bold: true; font.pixelSize: 13 }
                Repeater {
                    model: [{ pitch: 60, name: "C4" }, { pitch: 62, name: "D4" }]
                    Pad {
                        required property var modelData
                        objectName: "learn.place." + modelData.name
                        h: 44
                        text: modelData.name
                        symbol: "musicnote"
                        Accessible.name: tools.english ? "Add " + modelData.name + " on beat 3 of bar 1"
                                                       : "在第 1 小节第 3 拍加上 " + modelData.name
                        onClicked: tools.exercise.addAnswer(modelData.pitch)
                    }
                }
            }
            RegisteredView3 {
                Layout.fillWidth: true
                Layout.preferredHeight: 260
                name: "NoteEdit3"
                properties: ({ desk: tools.d, pianoHeight: 164 })
            }
        }
    }

    Component {
        id: masterTool
        ColumnLayout {
            spacing: 6
            Label {
                objectName: "learn.gain"
                text: tools.exercise ? tools.exercise.gainReadout : ""
                color: tools.ink
                font.family: "monospace"
            }
            Slider {
                objectName: "learn.gainSlider"
                Layout.fillWidth: true
                from: -12
                to: 0
                stepSize: 0.5
                snapMode: Slider.SnapAlways
                Accessible.name: tools.t("增益 dB", "Gain dB")
                value: tools.exercise ? tools.exercise.masterGain : 0
                onMoved: tools.exercise.moveGain(value)
                onPressedChanged: if (!pressed) tools.exercise.releaseGain()
            }
        }
    }

    Component {
        id: openTool
        Pad {
            objectName: "learn.open"
            h: 44
            text: tools.sheetTitles[tools.lesson] || ""
            symbol: "arrow.up.right.square"
            onClicked: tools.exercise.panel = true
        }
    }

    Component {
        id: pluginTool
        ColumnLayout {
            spacing: 8
            Label {
                objectName: "learn.kept"
                Layout.fillWidth: true
                visible: tools.exercise ? tools.exercise.passed : false
                text: tools.exercise ? tools.exercise.keptText : ""
                color: Skin.accent
                wrapMode: Text.WordWrap
            }
            Pad {
                objectName: "learn.prepare"
                Layout.fillWidth: true
                visible: tools.exercise ? !tools.exercise.passed && !tools.exercise.prepared : false
                enabled: tools.exercise ? tools.exercise.canPrepare : false
                h: 44
                text: tools.t("生成 Chamber Pulse", "Prepare Chamber Pulse")
                symbol: "puzzlepiece.extension"
                onClicked: tools.exercise.prepare()
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: tools.exercise ? !tools.exercise.passed && tools.exercise.prepared : false
                spacing: 8
                Pad {
                    objectName: "learn.listenVariation"
                    Layout.fillWidth: true
                    h: 44
                    readonly property bool listening: tools.session ? tools.session.listening : false
                    text: listening ? tools.t("停止", "Stop") : tools.t("试听变奏", "Listen to variation")
                    symbol: "headphones"
                    onClicked: tools.exercise.listen()
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: width >= 360 ? 2 : 1
                    Pad {
                        objectName: "learn.keepOriginal"
                        Layout.fillWidth: true
                        h: 44
                        enabled: tools.exercise ? tools.exercise.canChoose : false
                        text: tools.t("保留原版", "Keep original")
                        symbol: "checkmark"
                        onClicked: tools.exercise.keep(false)
                    }
                    Pad {
                        objectName: "learn.keepVariation"
                        Layout.fillWidth: true
                        h: 44
                        enabled: tools.exercise ? tools.exercise.canChoose : false
                        text: tools.t("保留变奏", "Keep variation")
                        symbol: "checkmark"
                        onClicked: tools.exercise.keep(true)
                    }
                }
            }
        }
    }
}
