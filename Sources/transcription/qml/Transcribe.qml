import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Transcription

// The stage's melody transcription panel over the stage model `studio`: a recorded melody voted into
// sixteenth-step piano notes, heard, then merged into the stage song or replacing part of it.
Rectangle {
    id: sheet
    objectName: "Transcribe"
    required property QtObject studio
    // The view-model; made over `studio` unless a host hands one in.
    property QtObject model: TranscriptionViews.transcribe(studio, sheet)
    readonly property bool english: studio.enMode
    function t(zh, en) { return english ? en : zh }

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 32
    color: Skin.panel

    Component.onDestruction: if (model) model.disappear()

    // A finished analysis brings its result and buttons into sight: the panel's own scroll and every
    // scrolling view around it (the desk is taller than a short window) move just far enough, once the
    // layouts have placed the new rows.
    readonly property bool analysed: model.hasInput && model.hasAnalysis
    onAnalysedChanged: if (analysed) InSight3.keepRevealing(results)

    ScrollView {
        id: scroll
        anchors.fill: parent
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: scroll.availableWidth
            spacing: 16

            Item { Layout.preferredHeight: 0 }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: sheet.t("单旋律扒曲", "Melody transcription")
                font.bold: true
                font.pixelSize: 20
                color: Skins.gold
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: sheet.t("选择清唱或独奏录音，先匹配工程速度。识别结果写入钢琴轨。",
                              "Match the tempo first. Use a solo performance or vocal.")
                opacity: 0.65
                color: Skin.titleInk
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                Pad {
                    objectName: "transcribe.file"
                    text: sheet.t("选择音频", "Audio file")
                    symbol: "folder"
                    onClicked: sheet.model.chooseFile()
                }
                Pad {
                    objectName: "transcribe.voice"
                    text: sheet.t("使用人声", "Use voice")
                    symbol: "mic"
                    enabled: sheet.model.hasVoice
                    onClicked: sheet.model.useVoice()
                }
            }
            // Which audio the analysis reads: the person sees the file opened before anything is written.
            Label {
                objectName: "transcribe.input"
                visible: sheet.model.hasInput
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width - 32
                elide: Text.ElideMiddle
                text: sheet.t("音频：", "Audio: ") +
                      (sheet.model.inputName !== "" ? sheet.model.inputName : sheet.t("歌曲人声", "the song's voice"))
                color: Skin.titleInk
            }
            RowLayout {
                visible: sheet.model.hasInput
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                Label { text: sheet.t("源起点（秒）", "Offset (s)"); color: Skin.titleInk }
                TextField {
                    id: offsetField
                    objectName: "transcribe.offset"
                    implicitWidth: 70
                    placeholderText: "0"
                    text: Number(sheet.model.offset).toLocaleString(Qt.locale(), "f", 2)
                    validator: DoubleValidator { bottom: 0; locale: Qt.locale().name }
                    onEditingFinished: {
                        try {
                            sheet.model.offset = Number.fromLocaleString(Qt.locale(), text)
                        } catch (e) {
                            text = Number(sheet.model.offset).toLocaleString(Qt.locale(), "f", 2)
                        }
                    }
                    // Typing here is text editing: the window's edit commands act on the field.
                    EditFocus3 { key: EditFocus3.NativeText; editing: offsetField.activeFocus }
                }
                Pad {
                    objectName: "transcribe.analyze"
                    text: sheet.t("分析", "Analyze")
                    symbol: "waveform"
                    on: true
                    onClicked: sheet.model.analyze()
                }
            }
            RowLayout {
                visible: sheet.model.hasInput
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                Pad {
                    objectName: "transcribe.source"
                    text: sheet.t("试听原声", "Source")
                    onClicked: sheet.model.previewSource()
                }
                Pad {
                    objectName: "transcribe.stop"
                    text: sheet.t("停止", "Stop")
                    onClicked: sheet.model.stopSource()
                }
            }
            Label {
                visible: sheet.model.hasInput && sheet.model.hasAnalysis
                Layout.alignment: Qt.AlignHCenter
                objectName: "transcribe.result"
                text: { sheet.model.target; sheet.model.hasAnalysis; return sheet.model.resultLine(sheet.english) }
                color: Skin.titleInk
            }
            RowLayout {
                id: results
                visible: sheet.model.hasInput && sheet.model.hasAnalysis
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                Pad {
                    objectName: "transcribe.preview"
                    text: sheet.t("试听", "Preview")
                    onClicked: sheet.model.previewNotes()
                }
                Pad {
                    objectName: "transcribe.merge"
                    text: sheet.t("合并", "Merge")
                    onClicked: sheet.model.apply(false)
                }
                Pad {
                    objectName: "transcribe.replace"
                    text: sheet.t("替换", "Replace")
                    on: true
                    onClicked: sheet.model.apply(true)
                }
            }
            Item { Layout.preferredHeight: 0 }
        }
    }
}
