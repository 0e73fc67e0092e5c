import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio

// The audio-to-notes review sheet over its view-model `panel` (an AudioScorePanel3): the notes of the
// passage on a small roll, their correction, the two previews and the insert as a new track.
Rectangle {
    id: sheet
    objectName: "AudioScorePanel3"
    required property QtObject panel
    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }

    implicitWidth: 640
    implicitHeight: 604
    color: Skin.panel

    Component.onCompleted: panel.appear()
    Component.onDestruction: panel.disappear()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            Symbol { name: "waveform.badge.magnifyingglass"; color: Skin.accent; size: 20 }
            Label {
                text: sheet.t("音频转音符", "Transcribe")
                font.bold: true
                font.pixelSize: 22
                color: Skin.titleInk
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "transcribe.cancel"
                text: sheet.t("取消", "Cancel")
                symbol: "xmark"
                onClicked: sheet.panel.cancel()
            }
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                // Clear of the scroll bar, which is always shown.
                width: scroll.availableWidth - 14
                spacing: 14

                Label {
                    text: sheet.panel.clipName
                    font.bold: true
                    font.pixelSize: 15
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                    color: Skin.titleInk
                }
                Label {
                    text: sheet.t("适合单旋律独奏。和弦、失真和长混响可能影响识别。",
                                  "For a single melody. Chords, distortion and long reverb can obscure the pitch.")
                    font.pixelSize: 13
                    opacity: 0.65
                    color: Skin.titleInk
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }

                RowLayout {
                    visible: sheet.panel.loading
                    Layout.margins: 8
                    spacing: 10
                    BusyIndicator { running: sheet.panel.loading; implicitWidth: 28; implicitHeight: 28 }
                    Label {
                        objectName: "transcribe.detecting"
                        text: sheet.t("正在本机分析音高和起音…", "Listening for notes on this device…")
                        color: Skin.titleInk
                    }
                }

                ColumnLayout {
                    id: review
                    visible: !sheet.panel.loading && sheet.panel.count > 0
                    Layout.fillWidth: true
                    spacing: 14

                    Rectangle {
                        id: roll
                        objectName: "transcribe.roll"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 168
                        radius: 10
                        color: Skin.base
                        clip: true
                        readonly property var geometry: {
                            sheet.panel.revision
                            return sheet.panel.roll(width, height)
                        }
                        Accessible.role: Accessible.Graphic
                        Accessible.name: geometry.label

                        Repeater {
                            model: roll.geometry.bands
                            Rectangle {
                                x: 0; y: modelData.y; width: roll.width; height: modelData.height
                                color: Skin.surface
                                opacity: 0.4
                            }
                        }
                        Repeater {
                            model: roll.geometry.notes
                            Item {
                                x: modelData.x; y: modelData.y; width: modelData.width; height: modelData.height
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 3
                                    color: Skin.accent
                                    opacity: modelData.opacity
                                }
                                Rectangle {
                                    visible: modelData.selected
                                    anchors.fill: parent
                                    anchors.margins: -1
                                    radius: 3
                                    color: "transparent"
                                    border.width: 2
                                    border.color: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
                                }
                                Label {
                                    visible: modelData.name.length > 0
                                    anchors.centerIn: parent
                                    text: modelData.name
                                    font.bold: true
                                    font.pixelSize: 11
                                    color: Skin.base
                                }
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: (mouse) => sheet.panel.tap(mouse.x, roll.width)
                        }
                    }

                    // The corrections: one row when it fits, else the two groups stacked.
                    GridLayout {
                        id: corrections
                        visible: sheet.panel.hasSelection
                        readonly property bool wide: navigation.implicitWidth + 14 + pitchGroup.implicitWidth <= review.width
                        columns: wide ? 2 : 1
                        columnSpacing: 14
                        rowSpacing: 8

                        RowLayout {
                            id: navigation
                            spacing: 6
                            Pad {
                                objectName: "transcribe.previous"
                                symbol: "chevron.left"
                                enabled: sheet.panel.canPrevious
                                Accessible.name: sheet.t("上一个音符", "Previous note")
                                onClicked: sheet.panel.previous()
                            }
                            Label {
                                objectName: "transcribe.position"
                                text: sheet.panel.position
                                font.pixelSize: 13
                                font.family: "monospace"
                                color: Skin.titleInk
                            }
                            Pad {
                                objectName: "transcribe.next"
                                symbol: "chevron.right"
                                enabled: sheet.panel.canNext
                                Accessible.name: sheet.t("下一个音符", "Next note")
                                onClicked: sheet.panel.next()
                            }
                        }
                        RowLayout {
                            id: pitchGroup
                            spacing: 6
                            Pad {
                                objectName: "transcribe.lower"
                                symbol: "minus"
                                enabled: sheet.panel.canLower
                                Accessible.name: sheet.t("降低半音", "Lower one semitone")
                                onClicked: sheet.panel.lower()
                            }
                            Label {
                                text: sheet.panel.selectedName
                                font.bold: true
                                font.pixelSize: 15
                                horizontalAlignment: Text.AlignHCenter
                                Layout.minimumWidth: 42
                                color: Skin.titleInk
                            }
                            Pad {
                                objectName: "transcribe.raise"
                                symbol: "plus"
                                enabled: sheet.panel.canRaise
                                Accessible.name: sheet.t("升高半音", "Raise one semitone")
                                onClicked: sheet.panel.raise()
                            }
                            Pad {
                                objectName: "transcribe.reset"
                                text: sheet.t("复原", "Reset")
                                symbol: "arrow.counterclockwise"
                                enabled: sheet.panel.canReset
                                Accessible.name: sheet.t("复原所选音高", "Reset selected pitch")
                                onClicked: sheet.panel.reset()
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            objectName: "transcribe.count"
                            text: { sheet.panel.revision; return sheet.panel.countText(sheet.english) }
                            font.family: "monospace"
                            color: Skin.titleInk
                        }
                        Item { Layout.fillWidth: true }
                        Label { text: sheet.t("音色", "Voice"); color: Skin.titleInk }
                        ComboBox {
                            id: voice
                            objectName: "transcribe.voice"
                            readonly property var options: { sheet.english; sheet.panel.revision; return sheet.panel.voices }
                            model: options
                            textRole: "name"
                            valueRole: "index"
                            currentIndex: {
                                for (let i = 0; i < options.length; ++i)
                                    if (options[i].index === sheet.panel.instrument) return i
                                return -1
                            }
                            displayText: currentIndex >= 0 ? options[currentIndex].name : ""
                            delegate: ItemDelegate {
                                required property var modelData
                                width: voice.width
                                text: modelData.name
                                enabled: modelData.enabled
                            }
                            onActivated: (i) => sheet.panel.instrument = options[i].index
                        }
                    }

                    RowLayout {
                        spacing: 8
                        Pad {
                            objectName: "transcribe.original"
                            readonly property bool running: sheet.panel.playing === 0
                            text: running ? sheet.t("停止", "Stop") : sheet.t("原录音", "Original")
                            symbol: running ? "stop.fill" : "waveform"
                            on: running
                            onClicked: sheet.panel.play(false)
                        }
                        Pad {
                            objectName: "transcribe.notes"
                            readonly property bool running: sheet.panel.playing === 1
                            text: running ? sheet.t("停止", "Stop") : sheet.t("音符", "Notes")
                            symbol: running ? "stop.fill" : "music.note"
                            on: running
                            onClicked: sheet.panel.play(true)
                        }
                    }
                    Label {
                        text: sheet.t("点选音符，按 − / + 微调半音。浅色音符请重点核对。两种试听均从所选音附近开始，最长 30 秒。",
                                      "Select a note and use − / + to adjust by a semitone. Check paler notes first. Both previews start near the selected note and play up to 30 seconds.")
                        font.pixelSize: 11
                        opacity: 0.65
                        color: Skin.titleInk
                        wrapMode: Text.WordWrap
                        Layout.fillWidth: true
                    }
                }

                Label {
                    objectName: "transcribe.error"
                    visible: text.length > 0
                    text: { sheet.english; return sheet.panel.error }
                    color: Skin.accent
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: sheet.t("保留原录音。可一步撤销。", "Keep the recording. Undo in one step.")
                font.pixelSize: 11
                opacity: 0.65
                color: Skin.titleInk
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "transcribe.accept"
                text: sheet.t("插入新轨", "Add track")
                symbol: "plus"
                h: 38
                on: true
                enabled: sheet.panel.canAdd
                Accessible.name: text
                onClicked: sheet.panel.add()
            }
        }
    }
}
