import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Instruments

// The studio window's take sheet: inserts the stage's last performance into the project as new tracks.
// The window hands in the stage model and the desk, and closes the sheet when it says `dismissed`.
Rectangle {
    id: root
    objectName: "TakeInsert3"

    property QtObject studio
    property QtObject desk
    readonly property alias sheet: insert
    readonly property bool en: insert.english

    signal dismissed()

    function t(zh, english) { return root.en ? english : zh }
    function dismiss() { root.dismissed() }

    implicitWidth: 480
    implicitHeight: 405
    width: parent ? Math.max(400, Math.min(480, parent.width)) : 480
    height: parent ? Math.max(340, Math.min(405, parent.height)) : 405
    anchors.centerIn: parent
    color: Skin.panel
    radius: Skin.radius
    border.color: Skin.outline

    readonly property color ink: Skin.titleInk
    readonly property color secondary: Qt.rgba(ink.r, ink.g, ink.b, 0.65)

    TakeInsertState3 {
        id: insert
        studio: root.studio
        desk: root.desk
        onDismissed: root.dismiss()
    }

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: root.dismiss()
    }

    // Without a take there is nothing to insert: only a way out.
    Pad {
        objectName: "take.close"
        visible: !insert.hasTake
        anchors.centerIn: parent
        text: root.t("关闭", "Close")
        h: 36
        onClicked: root.dismiss()
    }

    ColumnLayout {
        visible: insert.hasTake
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            spacing: 6
            Symbol { name: "waveform.badge.plus"; color: Skin.accent; size: 17 }
            Text {
                text: root.t("插入演奏", "Insert take")
                color: Skin.accent
                font: Fonts.font("system", "semibold", 17)
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            contentWidth: availableWidth

            ColumnLayout {
                width: parent ? parent.width : 0
                spacing: 10

                Text {
                    objectName: "take.title"
                    Layout.fillWidth: true
                    text: insert.projectTitle
                    color: root.ink
                    wrapMode: Text.WordWrap
                    font: Fonts.font("system", "bold", 20)
                }
                Repeater {
                    model: insert.rows
                    RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: modelData.name
                            color: root.ink
                            elide: Text.ElideRight
                            font: Fonts.font("system", "regular", 15)
                        }
                        Text {
                            text: modelData.value
                            color: root.secondary
                            font: Fonts.font("monospaced", "regular", 15)
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: Skin.outline }
                RowLayout {
                    spacing: 8
                    Text {
                        text: root.t("插入位置", "Position")
                        color: root.ink
                        font: Fonts.font("system", "regular", 15)
                    }
                    // The segmented picker.
                    Row {
                        objectName: "take.mode"
                        spacing: 2
                        Pad {
                            objectName: "take.cursor"
                            text: root.t("当前光标", "Cursor")
                            h: 29
                            on: !insert.byBar
                            onClicked: insert.byBar = false
                        }
                        Pad {
                            objectName: "take.barStart"
                            text: root.t("指定小节", "Bar start")
                            h: 29
                            on: insert.byBar
                            onClicked: insert.byBar = true
                        }
                    }
                }
                RowLayout {
                    spacing: 8
                    Text {
                        objectName: "take.position"
                        text: insert.positionText
                        color: root.ink
                        font: Fonts.font("monospaced", "regular", 15)
                    }
                    Pad {
                        objectName: "take.barDown"
                        visible: insert.byBar
                        symbol: "minus"
                        h: 29
                        enabled: insert.bar > 0
                        Accessible.name: root.t("上一小节", "Previous bar")
                        onClicked: insert.step(-1)
                    }
                    Pad {
                        objectName: "take.barUp"
                        visible: insert.byBar
                        symbol: "plus"
                        h: 29
                        enabled: insert.bar < insert.bars - 1
                        Accessible.name: root.t("下一小节", "Next bar")
                        onClicked: insert.step(1)
                    }
                }
                Text {
                    objectName: "take.tempo"
                    visible: text !== ""
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: insert.tempoLine
                    color: root.secondary
                    font: Fonts.font("system", "regular", 14)
                }
                Text {
                    objectName: "take.microphone"
                    visible: text !== ""
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: insert.microphoneLine
                    color: root.secondary
                    font: Fonts.font("system", "regular", 14)
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: root.t("每件乐器新增一轨。必要时延长工程，可一步撤销。",
                                 "One new track per instrument. Adds bars if needed. One undo restores the project.")
                    color: root.secondary
                    font: Fonts.font("system", "regular", 14)
                }
                Text {
                    objectName: "take.solo"
                    visible: text !== ""
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: insert.soloLine
                    color: root.ink
                    font: Fonts.font("system", "bold", 14)
                }
                TextEdit {
                    objectName: "take.message"
                    visible: text !== ""
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: !insert.stale
                    wrapMode: Text.WordWrap
                    text: insert.message
                    color: "#E5484D"
                    font: Fonts.font("system", "bold", 14)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Pad {
                objectName: "take.cancel"
                text: root.t("取消", "Cancel")
                h: 36
                onClicked: root.dismiss()
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "take.add"
                text: root.t("写入新轨", "Add tracks")
                symbol: "waveform.badge.plus"
                on: true
                h: 36
                enabled: !insert.stale
                onClicked: insert.add()
            }
        }
    }
}
