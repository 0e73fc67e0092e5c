import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Scenes

// The guitar rig cues of the stage song: the live rig and its chain, the editor with its step grid, and
// the cues in time order.
Item {
    id: root
    objectName: "ScenePanel"

    property QtObject studio

    readonly property alias model: vm
    readonly property bool en: vm.english
    readonly property bool classic: Skin.skin === "classic"
    readonly property color ink: Skin.isLight ? "#202739" : "white"
    readonly property color quiet: Skin.isLight ? Skin.muted : Qt.rgba(1, 1, 1, 0.6)
    function t(zh, en) { return root.en ? en : zh }

    implicitWidth: 670
    implicitHeight: 616

    SceneModel3 {
        id: vm
        studio: root.studio
        onFocusEditorChanged: if (focusEditor) Qt.callLater(function () {
            scroll.contentY = Math.min(editor.y, Math.max(0, scroll.contentHeight - scroll.height))
            vm.scrolled()
        })
        onRevealChanged: if (reveal !== "") Qt.callLater(function () {
            for (let i = 0; i < rows.count; ++i) {
                const row = rows.itemAt(i)
                if (row && row.cue.id === reveal) {
                    const wanted = list.y + row.y + row.height / 2 - scroll.height / 2
                    scroll.contentY = Math.max(0, Math.min(wanted, scroll.contentHeight - scroll.height))
                }
            }
            vm.scrolled()
        })
    }
    Component.onDestruction: vm.leave()

    Rectangle {
        anchors.fill: parent
        color: Skin.base
        gradient: root.classic ? wood : null
        Gradient {
            id: wood
            GradientStop { position: 0; color: "#302721" }
            GradientStop { position: 0.5; color: "#191615" }
            GradientStop { position: 1; color: "#141110" }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text { objectName: "title"; text: root.t("吉他效果编排", "Guitar cues"); color: Skin.accent; font.pixelSize: 20; font.bold: true }
            Item { Layout.fillWidth: true }
            Switch {
                objectName: "automation"
                text: root.t("启用", "On")
                checked: vm.automation
                palette.windowText: root.ink
                palette.highlight: Skin.accent
                onToggled: vm.setAutomation(checked)
            }
            Pad {
                objectName: "close"
                symbol: "xmark"
                h: 30
                Accessible.name: root.t("关闭", "Close")
                onClicked: vm.close()
            }
        }

        Flickable {
            id: scroll
            objectName: "scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: content.height + 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: content
                x: 3
                y: 3
                width: scroll.width - 6
                spacing: 12

                // The live rig.
                Rectangle {
                    objectName: "liveRig"
                    width: parent.width
                    height: live.implicitHeight + 20
                    radius: Skin.radius
                    color: root.classic ? Qt.rgba(0, 0, 0, 0.3) : Skin.panel
                    ColumnLayout {
                        id: live
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            Text { text: root.t("当前蓝图", "Current rig"); color: root.ink; font.pixelSize: 15; font.bold: true }
                            Text { objectName: "source"; text: vm.source; color: Skin.accent; font.pixelSize: 13 }
                            Item { Layout.fillWidth: true }
                            Pad {
                                objectName: "test"
                                text: root.t("试听", "Test")
                                symbol: "play.fill"
                                h: 28
                                onClicked: vm.test()
                            }
                        }
                        Strip {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 26
                            RigChain { objectName: "liveChain"; rig: vm.chain; quiet: root.quiet }
                        }
                        Text {
                            objectName: "cuesOff"
                            visible: !vm.automation
                            text: root.t("编排已关闭，播放时仅使用当前蓝图。", "Cues are off. Playback uses the current rig.")
                            color: Skin.accent
                            font.pixelSize: 11
                        }
                    }
                }

                // The editor.
                ColumnLayout {
                    id: editor
                    objectName: "editor"
                    width: parent.width
                    spacing: 9
                    RowLayout {
                        Layout.fillWidth: true
                        Pad {
                            objectName: "previousBar"
                            symbol: "chevron.left"
                            h: 27
                            enabled: vm.bar > 0
                            onClicked: vm.activate(vm.step - 16)
                        }
                        StudioMenuStyle3 {
                            objectName: "barMenu"
                            padding: 0
                            menu: barMenu
                            contentItem: Text {
                                text: root.t("小节 ", "Bar ") + (vm.bar + 1)
                                color: root.ink
                                font.bold: true
                                font.pixelSize: 13
                                verticalAlignment: Text.AlignVCenter
                            }
                            Menu {
                                id: barMenu
                                Repeater {
                                    model: vm.barItems
                                    delegate: MenuItem {
                                        required property int index
                                        required property string modelData
                                        objectName: "bar." + index
                                        text: modelData
                                        onTriggered: vm.chooseBar(index)
                                    }
                                }
                            }
                        }
                        Pad {
                            objectName: "nextBar"
                            symbol: "chevron.right"
                            h: 27
                            enabled: vm.bar + 1 < vm.barCount
                            onClicked: vm.activate(vm.step + 16)
                        }
                        Item { Layout.fillWidth: true }
                        Readout { objectName: "location"; text: vm.location; size: 14 }
                    }
                    // Four beats of four sixteenths.
                    Row {
                        id: grid
                        spacing: 6
                        readonly property real column: (editor.width - 18) / 4
                        Repeater {
                            model: 4
                            delegate: Column {
                                id: beat
                                required property int index
                                spacing: 3
                                width: grid.column
                                Text {
                                    text: root.en ? "Beat " + (beat.index + 1) : "第 " + (beat.index + 1) + " 拍"
                                    color: root.quiet
                                    font.pixelSize: 11
                                }
                                Row {
                                    spacing: 2
                                    Repeater {
                                        model: 4
                                        delegate: StudioPress3 {
                                            id: cell
                                            required property int index
                                            readonly property var info: vm.cells[beat.index * 4 + index] || ({})
                                            objectName: "cell." + (info.step === undefined ? "" : info.step)
                                            width: (grid.column - 6) / 4
                                            height: 32
                                            Accessible.name: info.label || ""
                                            onClicked: vm.activate(info.step)
                                            readonly property color ink: info.current ? (Skin.isLight ? "white" : Skin.base)
                                                                          : (Skin.isLight ? "#202739" : "white")
                                            background: Rectangle {
                                                radius: 3
                                                color: cell.info.current ? Skin.accent
                                                       : root.classic ? Qt.rgba(69 / 255, 60 / 255, 52 / 255, 1) : Skin.surface
                                            }
                                            contentItem: Column {
                                                spacing: 2
                                                Text {
                                                    anchors.horizontalCenter: parent.horizontalCenter
                                                    text: cell.index + 1
                                                    color: cell.ink
                                                    font.pixelSize: 12
                                                    font.weight: Font.DemiBold
                                                    font.family: "monospace"
                                                }
                                                Rectangle {
                                                    objectName: "dot"
                                                    anchors.horizontalCenter: parent.horizontalCenter
                                                    width: 4
                                                    height: 4
                                                    radius: 2
                                                    color: !cell.info.occupied ? "transparent" : cell.info.current ? cell.ink : Skin.accent
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Text {
                        text: root.t("小节 · 拍 · 十六分格    金点表示已有快照", "Bar · Beat · Sixteenth     Gold dots mark cues")
                        color: root.quiet
                        font.pixelSize: 11
                    }
                    TextField {
                        objectName: "cueName"
                        Layout.fillWidth: true
                        placeholderText: root.t("快照名称", "Cue name")
                        text: vm.name
                        onTextEdited: {
                            vm.name = text
                            if (text !== vm.name) text = vm.name
                        }
                        // Return captures or updates as the button beside it does.
                        onAccepted: if (vm.canSave) vm.save()
                    }
                    Row {
                        spacing: 7
                        Pad {
                            objectName: "saveCue"
                            text: vm.chosen ? root.t("更新位置与名称", "Update cue") : root.t("保存当前蓝图", "Capture rig")
                            symbol: "checkmark"
                            on: true
                            h: 31
                            enabled: vm.canSave
                            onClicked: vm.save()
                        }
                        Pad {
                            objectName: "replaceSound"
                            visible: vm.chosen
                            text: root.t("替换音色", "Replace sound")
                            symbol: "arrow.triangle.2.circlepath"
                            h: 31
                            onClicked: vm.askReplace()
                        }
                    }
                    Text {
                        objectName: "message"
                        Layout.fillWidth: true
                        visible: vm.message !== ""
                        text: vm.message
                        color: Skin.accent
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                    }
                }

                RowLayout {
                    width: parent.width
                    Text { text: root.t("时间顺序", "Timeline"); color: root.ink; font.pixelSize: 15; font.bold: true }
                    Text { objectName: "count"; text: vm.countText; color: root.quiet; font.family: "monospace"; font.pixelSize: 12 }
                    Item { Layout.fillWidth: true }
                    Pad {
                        objectName: "newCue"
                        text: root.t("新快照", "New")
                        symbol: "plus"
                        h: 28
                        enabled: vm.canAdd
                        onClicked: vm.newCue()
                    }
                }
                Text {
                    objectName: "hint"
                    visible: vm.cues.length === 0
                    width: parent.width
                    text: root.t("选好位置后保存当前蓝图。播放到该格时，吉他会切换到快照里的效果。",
                                 "Capture a rig at a position. Playback switches to it at that step.")
                    color: root.quiet
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                }
                Column {
                    id: list
                    width: parent.width
                    spacing: 6
                    Repeater {
                        id: rows
                        model: vm.cues
                        delegate: Rectangle {
                            id: row
                            required property var modelData
                            required property int index
                            readonly property var cue: modelData
                            objectName: "cue." + index
                            width: list.width
                            height: rowColumn.implicitHeight + 16
                            radius: 6
                            color: cue.selected ? Qt.alpha(Skin.accent, 0.14) : Skin.isLight ? Skin.panel : Qt.rgba(0, 0, 0, 0.25)
                            border.width: 1
                            border.color: cue.selected ? Skin.accent : Qt.alpha(Skin.outline, 0.36)
                            Behavior on border.color { Motion3Color { kind: "selection" } }
                            Column {
                                id: rowColumn
                                x: 8
                                y: 8
                                width: parent.width - 16
                                spacing: 5
                                RowLayout {
                                    width: parent.width
                                    spacing: 6
                                    StudioPress3 {
                                        objectName: "select"
                                        Layout.fillWidth: true
                                        implicitHeight: 28
                                        onClicked: vm.select(row.cue.id)
                                        contentItem: Row {
                                            spacing: 7
                                            Text { text: row.cue.location; color: Skin.accent; font.family: "monospace"; anchors.verticalCenter: parent.verticalCenter }
                                            Text { text: row.cue.name; color: root.ink; font.pixelSize: 14; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                                        }
                                    }
                                    Pad {
                                        objectName: "preview"
                                        symbol: "play.fill"
                                        h: 28
                                        Accessible.name: root.t("试听快照", "Preview")
                                        onClicked: vm.preview(row.cue.id)
                                    }
                                    Pad {
                                        objectName: "load"
                                        text: root.t("载入", "Load")
                                        h: 28
                                        onClicked: vm.load(row.cue.id)
                                    }
                                    Pad {
                                        objectName: "delete"
                                        symbol: "trash"
                                        h: 28
                                        Accessible.name: root.t("删除快照", "Delete cue")
                                        onClicked: vm.askRemove(row.cue.id)
                                    }
                                }
                                Row {
                                    spacing: 8
                                    Text { text: row.cue.source; color: root.quiet; font.pixelSize: 11; anchors.verticalCenter: parent.verticalCenter }
                                    RigChain { rig: row.cue.chain; quiet: root.quiet }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Dialog {
        objectName: "confirmation"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 380
        visible: vm.asking !== ""
        title: vm.asking === "remove" ? root.t("删除快照？", "Delete cue?") : root.t("用当前蓝图替换音色？", "Replace this sound with the current rig?")
        Label { text: vm.askingText }
        onRejected: vm.confirm(false)
        footer: DialogButtonBox {
            Button {
                objectName: "confirmation.yes"
                text: vm.asking === "remove" ? root.t("删除", "Delete") : root.t("替换", "Replace")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: vm.confirm(true)
            }
            Button {
                objectName: "confirmation.cancel"
                text: root.t("取消", "Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: vm.confirm(false)
            }
        }
    }
}
