import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Editors

// The clips of the focused audio track: chips, the waveform with its selection, the tools and the three
// sliders. The transcription sheet shows the registered audio-to-notes panel.
Item {
    id: editor
    objectName: "WaveEdit3"
    required property QtObject desk
    // The dock hands every view its window state too; these editors need only the desk.
    property QtObject view: null
    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }

    implicitWidth: 900
    implicitHeight: column.implicitHeight + 6

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: 3
        spacing: 6

        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: 29
            contentWidth: chipRow.implicitWidth
            clip: true
            Row {
                id: chipRow
                spacing: 5
                Repeater {
                    model: wave.chips
                    Pad {
                        required property int index
                        required property string modelData
                        objectName: "clip.chip." + index
                        text: modelData
                        symbol: wave.chipEnabled(index) ? "waveform" : "speaker.slash"
                        on: wave.currentIndex === index
                        h: 29
                        onClicked: wave.choose(index)
                    }
                }
                Pad {
                    visible: wave.hasClipboard
                    text: editor.t("贴至光标", "Paste at cursor"); symbol: "doc.on.clipboard"; h: 29
                    onClicked: wave.tool("paste")
                }
                Pad {
                    visible: wave.hasClipboard
                    text: editor.t("接到轨尾", "Append to track"); symbol: "plus"; h: 29
                    onClicked: wave.tool("append")
                }
            }
        }

        Label {
            visible: !wave.hasClip
            objectName: "clip.empty"
            Layout.fillWidth: true
            Layout.minimumHeight: 110
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            // The narrowest window is narrower than the sentence.
            wrapMode: Text.WordWrap
            text: editor.t("导入或录制音频后，可在此拖选、剪辑和拼接。", "Import or record audio to select, trim and combine takes.")
            color: Skin.accent
            font.pixelSize: 15
        }

        RowLayout {
            visible: wave.hasClip
            Layout.fillWidth: true
            Label {
                objectName: "clip.info"
                text: wave.info
                color: Skin.accent
                font.family: "monospace"
                font.pixelSize: 11
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "clip.status"
                text: wave.status
                color: Skin.accent
                font.family: "monospace"
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }

        // Another clip's waveform fades in, as every selection change does.
        readonly property int shownClip: wave.currentIndex
        onShownClipChanged: if (!Motion3.reduced) clipChange.restart()
        Motion3Number { id: clipChange; target: wave; property: "opacity"; from: 0.4; to: 1; kind: "selection" }
        WaveCanvas3 {
            id: wave
            objectName: "clip.waveform"
            visible: hasClip
            Layout.fillWidth: true
            Layout.preferredHeight: 104
            desk: editor.desk
            skin: Skin.skin
            english: editor.english
        }

        Flickable {
            visible: wave.hasClip
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            contentWidth: toolRow.implicitWidth
            clip: true
            Row {
                id: toolRow
                spacing: 5
                Repeater {
                    model: [
                        { key: "preview", zh: wave.playing ? "停止" : "试听选区", en: wave.playing ? "Stop" : "Play selection",
                          icon: wave.playing ? "stop.fill" : "play.fill", on: wave.playing, shown: true },
                        { key: "transcribe", zh: "转谱", en: "Transcribe", icon: "music.note.list", on: false, shown: true },
                        { key: "selectAll", zh: "全选", en: "Select all", icon: "selection.pin.in.out", on: false, shown: true },
                        { key: "zoomIn", zh: "放大", en: "Zoom in", icon: "plus.magnifyingglass", on: false, shown: true },
                        { key: "trim", zh: "仅留选区", en: "Trim to selection", icon: "crop", on: false, shown: true },
                        { key: "split", zh: "切开", en: "Split", icon: "scissors", on: false, shown: true },
                        { key: "cut", zh: "剪去并合拢", en: "Cut and close gap", icon: "arrow.left.and.right", on: false, shown: true },
                        { key: "copy", zh: "复制选区", en: "Copy selection", icon: "doc.on.doc", on: false, shown: true },
                        { key: "paste", zh: "贴至光标", en: "Paste at cursor", icon: "doc.on.clipboard", on: false, shown: wave.hasClipboard },
                        { key: "append", zh: "接到轨尾", en: "Append to track", icon: "plus", on: false, shown: wave.hasClipboard },
                        { key: "moveToCursor", zh: "移至光标", en: "Move to cursor", icon: "arrow.right.to.line", on: false, shown: true },
                        { key: "mute", zh: wave.clipEnabled ? "静音" : "启用", en: wave.clipEnabled ? "Mute" : "Enable",
                          icon: "speaker.slash", on: !wave.clipEnabled, shown: true },
                        { key: "remove", zh: "移除片段", en: "Remove clip", icon: "trash", on: false, shown: true }
                    ]
                    Pad {
                        required property var modelData
                        objectName: modelData.key === "transcribe" ? "waveform.transcribe" : "clip.tool." + modelData.key
                        visible: modelData.shown
                        text: editor.t(modelData.zh, modelData.en)
                        symbol: modelData.icon
                        on: modelData.on
                        h: 32
                        onClicked: wave.tool(modelData.key)
                    }
                }
            }
        }

        Row {
            visible: wave.hasClip
            spacing: 8
            Repeater {
                model: [
                    { zh: "增益", en: "Gain", value: wave.gain, top: 4 },
                    { zh: "淡入 s", en: "Fade in (s)", value: wave.fadeIn, top: wave.fadeInMax },
                    { zh: "淡出 s", en: "Fade out (s)", value: wave.fadeOut, top: wave.fadeOutMax }
                ]
                Row {
                    id: control
                    required property var modelData
                    required property int index
                    spacing: 4
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: editor.t(control.modelData.zh, control.modelData.en) + " " + slider.value.toFixed(3)
                        color: Skin.accent
                        font.family: "monospace"
                        font.pixelSize: 11
                    }
                    Slider {
                        id: slider
                        objectName: "clip.slider." + control.index
                        width: 128
                        from: 0
                        to: control.modelData.top
                        value: control.modelData.value
                        // One commit when the drag ends; nothing while dragging.
                        onPressedChanged: if (!pressed && value !== control.modelData.value) wave.commitField(control.index, value)
                    }
                }
            }
        }
    }

    Dialog {
        id: alert
        objectName: "clip.alert"
        anchors.centerIn: parent
        modal: true
        // Opened and closed from the model's state, not bound to it: closing clears that state, which
        // would otherwise re-enter the binding that closed it.
        readonly property bool wanted: wave.errorText !== ""
        onWantedChanged: wanted ? open() : close()
        title: editor.t("片段编辑", "Clip editor")
        // The style's own heading elides, and an eliding heading feeds the dialog's width back into itself.
        header: Label {
            text: alert.title
            font.bold: true
            padding: 6
        }
        Label { text: wave.errorText }
        footer: DialogButtonBox {
            Button {
                text: editor.t("知道了", "OK")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: wave.clearError()
            }
        }
        onClosed: if (wanted) wave.clearError()
    }

    Popup {
        id: sheet
        objectName: "clip.transcription"
        anchors.centerIn: Overlay.overlay
        modal: true
        readonly property bool wanted: wave.scorePanel !== null
        onWantedChanged: wanted ? open() : close()
        // Escape or a click outside: the panel goes too.
        onClosed: if (wanted) wave.closeTranscription()
        // Made only while a selection is handed over: the panel needs its view-model from the start.
        Loader {
            active: wave.scorePanel !== null
            sourceComponent: RegisteredView3 {
                objectName: "clip.transcription.panel"
                name: "AudioScorePanel3"
                properties: ({ panel: wave.scorePanel })
                width: implicitWidth
                height: implicitHeight
            }
        }
    }
}
