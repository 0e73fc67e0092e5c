// The song panel of the performance desk: while the stage's `sheet` names a panel of another view that
// panel is shown in its place; every other word opens the panel's own editor of one song property, the
// note details, or the confirmation of a load.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Performance

Item {
    id: root
    objectName: "ClassicPanel"

    property QtObject studio
    property int amount: 4
    property int from: 1
    property int to: 4
    property alias warning: vm.warning
    readonly property alias model: vm
    readonly property string sheet: studio ? studio.sheet : ""
    readonly property bool en: vm.english
    readonly property color ink: Skin.isLight ? "#202739" : "white"

    // The full panels of other views, by the words that open them.
    readonly property var fullPanels: ({ script: "ScriptPanel", reverb: "ReverbPanel", scenes: "ScenePanel",
                                         library: "InstrumentLibrary" })

    implicitWidth: vm.face === "full" ? Math.max(full.implicitWidth, 430) : 430
    implicitHeight: vm.face === "full" ? Math.max(full.implicitHeight, 300) : editor.implicitHeight + 48

    ClassicPanel3 {
        id: vm
        studio: root.studio
    }

    // The editor's numbers start from the song each time the editor appears.
    function reload() {
        if (vm.face === "full" || vm.face === "none") return
        root.amount = vm.barCount
        root.from = vm.lo + 1
        root.to = vm.hi + 1
    }
    readonly property bool editing: vm.face !== "full" && vm.face !== "none"
    onEditingChanged: reload()
    // A one-text card opens with the keyboard in its field, after the sheet around it has taken the keys.
    readonly property bool texting: vm.face === "text"
    function takeKeys() { if (root.texting) field.forceActiveFocus() }
    onTextingChanged: if (texting) Qt.callLater(root.takeKeys)
    // A warning lasts until the panel closes.
    onSheetChanged: if (sheet === "") vm.warning = ""
    Component.onCompleted: {
        reload()
        Qt.callLater(root.takeKeys)
    }

    Rectangle {
        anchors.fill: parent
        color: Skin.panel
        radius: Skin.radius
    }

    // Made only while `sheet` names it, so a panel of another view never outlives its word. Each of these
    // panels takes the stage model as `studio`.
    Loader {
        id: full
        objectName: "fullPanel"
        anchors.fill: parent
        active: vm.face === "full"
        sourceComponent: RegisteredView3 {
            name: root.fullPanels[root.sheet] || ""
            properties: ({ studio: root.studio })
        }
    }

    ColumnLayout {
        id: editor
        objectName: "editor"
        visible: root.editing
        x: 24
        y: 24
        // Never wider than the sheet it lies in: a narrow window's card is under 430.
        width: Math.min(root.width, 480) - 48
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "wordmark"
                text: "VELUN"
                color: Skin.titleInk
                font: Fonts.font("rounded", "black", 18)
                Component.onCompleted: font.italic = true
                Behavior on color { Motion3Color { kind: "palette" } }
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "panel.close"
                symbol: "xmark"
                h: 32
                implicitWidth: 40
                onClicked: vm.close()
            }
        }

        // Tone: the instrument stage's own dials of the current track.
        RegisteredView3 {
            objectName: "tone"
            visible: vm.face === "tone"
            Layout.fillWidth: true
            Layout.preferredHeight: vm.face === "tone" ? 280 : 0
            name: vm.face === "tone" ? "Dials" : ""
            properties: ({ studio: root.studio })
        }

        // Note details.
        ColumnLayout {
            objectName: "note"
            visible: vm.face === "note"
            Layout.fillWidth: true
            spacing: 13
            Text {
                objectName: "note.title"
                text: vm.noteTitle
                color: root.ink
                font: Fonts.font("system", "bold", 22)
            }
            Repeater {
                model: [[root.en ? "Pitch" : "音高", 0], [root.en ? "Start" : "起点（格）", 1],
                        [root.en ? "Duration" : "时值（格）", 2], [root.en ? "Velocity" : "力度", 3]]
                ClassicStep {
                    required property var modelData
                    objectName: "note.step" + modelData[1]
                    Layout.fillWidth: true
                    label: modelData[0]
                    ink: root.ink
                    value: vm.noteValues.length > 0 ? vm.noteValues[modelData[1]] : 0
                    lo: vm.noteRanges.length > 0 ? vm.noteRanges[modelData[1]][0] : 0
                    hi: vm.noteRanges.length > 0 ? vm.noteRanges[modelData[1]][1] : 0
                    onStepped: v => vm.setNoteValue(modelData[1], v)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Pad {
                    objectName: "note.delete"
                    visible: vm.noteInSong
                    text: root.en ? "Delete" : "删除"
                    symbol: "trash"
                    h: 32
                    Layout.fillWidth: true
                    onClicked: vm.deleteNote()
                }
                Pad {
                    objectName: "note.listen"
                    text: root.en ? "Listen" : "试听"
                    h: 32
                    Layout.fillWidth: true
                    onClicked: vm.listen()
                }
                Pad {
                    objectName: "note.apply"
                    text: root.en ? "Apply" : "写入"
                    on: true
                    h: 32
                    Layout.fillWidth: true
                    onClicked: vm.apply()
                }
            }
        }

        // Loop range.
        ColumnLayout {
            visible: vm.face === "loop"
            Layout.fillWidth: true
            spacing: 18
            ClassicStep {
                objectName: "loop.from"
                Layout.fillWidth: true
                label: root.en ? "Start" : "首节"
                ink: root.ink
                value: root.from
                lo: 1
                hi: Math.max(root.to, 1)
                onStepped: v => root.from = v
            }
            ClassicStep {
                objectName: "loop.to"
                Layout.fillWidth: true
                label: root.en ? "End" : "末节"
                ink: root.ink
                value: root.to
                lo: root.from
                hi: Math.max(vm.barCount, root.from)
                onStepped: v => root.to = v
            }
        }

        // Bar count.
        ColumnLayout {
            visible: vm.face === "bars"
            Layout.fillWidth: true
            spacing: 18
            ClassicStep {
                objectName: "bars.amount"
                Layout.fillWidth: true
                label: root.en ? "Bars" : "小节数"
                ink: root.ink
                value: root.amount
                lo: 1
                hi: 128
                onStepped: v => root.amount = v
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Pad {
                    objectName: "bars.insert"
                    text: root.en ? "Insert" : "插入空节"
                    h: 32
                    Layout.fillWidth: true
                    enabled: vm.barCount <= 127
                    onClicked: vm.insertBar()
                }
                Pad {
                    objectName: "bars.delete"
                    text: root.en ? "Delete bar" : "删除当前节"
                    h: 32
                    Layout.fillWidth: true
                    enabled: vm.barCount !== 1
                    onClicked: vm.deleteBar()
                }
            }
        }

        // One text: title, section, chord or tempo.
        ColumnLayout {
            visible: vm.face === "text"
            Layout.fillWidth: true
            spacing: 18
            Text {
                objectName: "text.label"
                text: vm.textLabel
                color: root.ink
                font: Fonts.font("system", "regular", 15)
            }
            TextField {
                id: field
                objectName: "text.field"
                Layout.fillWidth: true
                placeholderText: ""
                font: Fonts.font("system", "regular", 20)
                text: root.studio ? root.studio.draft : ""
                onTextEdited: if (root.studio) root.studio.draft = text
                // Return confirms as the card's Confirm does.
                onAccepted: vm.confirmText()
            }
        }

        // Load confirmation.
        ColumnLayout {
            visible: vm.face === "load"
            Layout.fillWidth: true
            spacing: 10
            Text {
                objectName: "load.question"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: vm.question
                color: Skin.accent
                font: Fonts.font("system", "bold", 20)
            }
            Text {
                objectName: "load.current"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: vm.current
                color: root.ink
                font: Fonts.font("system", "bold", 17)
            }
            Text {
                objectName: "load.notice"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.en ? "Loading replaces the project in the target style. Save any changes you want to keep first."
                              : "载入后会替换目标风格的工程。请先保存需要保留的修改。"
                color: root.ink
                opacity: 0.6
                font: Fonts.font("system", "regular", 13)
            }
        }

        Pad {
            objectName: "panel.done"
            visible: vm.face === "loop" || vm.face === "bars" || vm.face === "text" || vm.face === "load"
            Layout.fillWidth: true
            text: root.en ? "Confirm" : "确认"
            symbol: "checkmark"
            on: true
            h: 32
            onClicked: {
                if (vm.face === "loop") vm.confirmLoop(root.from, root.to)
                else if (vm.face === "bars") vm.confirmBars(root.amount)
                else if (vm.face === "text") vm.confirmText()
                else vm.confirmLoad()
            }
        }

        Text {
            objectName: "panel.warning"
            visible: vm.warning !== ""
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: vm.warning
            color: Skin.accent
            font: Fonts.font("system", "regular", 14)
        }
    }
}
