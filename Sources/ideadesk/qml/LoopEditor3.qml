import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.IdeaDesk

// The project's bar loop: a range of whole bars that project playback repeats. Nothing reaches the desk
// until the loop is set or turned off; each button ends the editor.
Item {
    id: root
    objectName: "LoopEditor3"
    property var view: null
    property var desk: null
    // The opener's start values; the desk's own range replaces them as the editor is shown.
    property int first: 0
    property int count: 1
    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }
    readonly property color ink: Skin.titleInk
    readonly property color secondary: Skin.muted

    implicitWidth: 390
    implicitHeight: column.implicitHeight + 40

    LoopEditor3Model {
        id: editor
        desk: root.desk
        onRangeChanged: {
            root.first = first
            root.count = count
        }
    }
    Component.onCompleted: editor.load()

    // Escape is Cancel.
    focus: true
    Keys.onEscapePressed: editor.close()

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        RowLayout {
            spacing: 8
            Symbol { name: "repeat"; color: root.ink; size: 20 }
            Label {
                objectName: "loop.heading"
                text: root.t("循环播放", "Loop playback")
                font.pixelSize: 22
                font.bold: true
                color: root.ink
            }
        }

        // The bar range: each label says its number, bars counted from 1; the steppers only nudge.
        ColumnLayout {
            spacing: 8
            RowLayout {
                spacing: 8
                Label {
                    objectName: "loop.firstLabel"
                    text: firstKeys.label
                    color: root.ink
                }
                Stepper3 {
                    id: firstKeys
                    objectName: "loop.first"
                    label: root.t("起始小节", "Start at bar") + "   " + (value + 1)
                    from: 0
                    to: editor.total - 1
                    value: editor.first
                    onMoved: (v) => editor.first = v
                }
            }
            RowLayout {
                spacing: 8
                Label {
                    objectName: "loop.countLabel"
                    text: countKeys.label
                    color: root.ink
                }
                Stepper3 {
                    id: countKeys
                    objectName: "loop.count"
                    label: root.t("小节数", "Bar count") + "   " + value
                    from: 1
                    to: editor.most
                    value: editor.count
                    onMoved: (v) => editor.count = v
                }
            }
        }

        Label {
            objectName: "loop.note"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: root.secondary
            text: root.t("从所选小节开始播放，在结束线直接回到起点。尾音不叠加，编辑后关闭循环。导出仍是完整作品。",
                         "Play restarts at the first bar with a hard cut. Tails do not overlap. Edits clear the loop. Exports keep the full song.")
        }

        RowLayout {
            Layout.fillWidth: true
            Pad {
                objectName: "loop.cancel"
                text: root.t("取消", "Cancel")
                onClicked: editor.close()
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "loop.off"
                text: root.t("关闭循环", "Turn off")
                enabled: editor.hasLoop
                onClicked: editor.turnOff()
            }
            // The prominent one: lit.
            Pad {
                objectName: "loop.set"
                text: root.t("设置循环", "Set loop")
                on: true
                onClicked: editor.apply()
            }
        }
    }
}
