import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Scenes

// The stage song's hall reverb: the master switch, the bar with its audition, the base hall, the bar
// scene editor, the tracks' sends and pans, and the saved scenes.
Item {
    id: root
    objectName: "ReverbPanel"

    property QtObject studio

    readonly property alias model: vm
    readonly property bool en: vm.english
    readonly property bool classic: Skin.skin === "classic"
    readonly property color ink: Skin.isLight ? "#202739" : "white"
    readonly property color secondary: Skin.isLight ? Skin.muted : Qt.rgba(1, 1, 1, 0.6)
    readonly property color switchTint: Skin.isLight ? Skin.accent : Qt.rgba(66 / 255, 117 / 255, 93 / 255, 1)
    function t(zh, en) { return root.en ? en : zh }
    // Columns of at least 255, 24 apart.
    function columns(width) { return Math.max(1, Math.floor((width + 24) / (255 + 24))) }

    implicitWidth: 710
    implicitHeight: 730

    ReverbModel3 {
        id: vm
        studio: root.studio
        // After a capture, a removal or a load the base hall comes back into view.
        onNoticeChanged: if (notice !== "") scroll.contentY = 0
    }
    Component.onDestruction: vm.leave()

    WalnutLining {
        anchors.fill: parent
        visible: root.classic
    }
    Rectangle {
        anchors.fill: parent
        visible: !root.classic
        color: Skin.base
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        // Header.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            readonly property color tone: root.classic ? Qt.rgba(1, 228 / 255, 172 / 255, 1) : Skin.accent
            Symbol { name: "building.columns.fill"; size: 22; color: parent.tone }
            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: root.t("编曲混响", "Hall Reverb")
                color: parent.tone
                font.pixelSize: 21
                font.bold: true
                font.family: "serif"
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 14
                elide: Text.ElideRight
            }
            Switch {
                objectName: "master"
                text: root.t("总开关", "Master")
                checked: vm.master
                palette.highlight: root.switchTint
                palette.windowText: parent.tone
                onToggled: vm.setMaster(checked)
            }
            Pad {
                objectName: "close"
                symbol: "xmark"
                h: 30
                Accessible.name: root.t("关闭", "Close")
                onClicked: vm.close()
            }
        }

        // Bar row.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Row {
                spacing: 6
                Pad {
                    objectName: "previousBar"
                    symbol: "chevron.left"
                    h: 30
                    enabled: vm.bar > 0
                    onClicked: vm.choose(vm.bar - 1)
                }
                StudioMenuStyle3 {
                    objectName: "barMenu"
                    padding: 0
                    menu: barMenu
                    contentItem: Readout { text: vm.barTitle; size: 14 }
                    Menu {
                        id: barMenu
                        objectName: "barMenuList"
                        Repeater {
                            model: vm.barItems
                            delegate: MenuItem {
                                required property int index
                                required property string modelData
                                objectName: "bar." + index
                                text: modelData
                                onTriggered: vm.choose(index)
                            }
                        }
                    }
                }
                Pad {
                    objectName: "nextBar"
                    symbol: "chevron.right"
                    h: 30
                    enabled: vm.bar + 1 < vm.barCount
                    onClicked: vm.choose(vm.bar + 1)
                }
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "audition"
                readonly property bool stopping: vm.listening && vm.running
                text: stopping ? root.t("停止", "Stop") : root.t("试听", "Test")
                symbol: stopping ? "stop.fill" : "play.fill"
                on: true
                h: 31
                onClicked: vm.preview()
            }
        }

        // The sections.
        Flickable {
            id: scroll
            objectName: "scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: sections.height + 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: sections
                x: 3
                y: 3
                width: scroll.width - 6
                spacing: 12

                // Base hall.
                Item {
                    id: controls
                    objectName: "controls"
                    width: parent.width
                    height: hall.implicitHeight + 18
                    SkinCabinet { anchors.fill: parent; classical: true; band: true }
                    ColumnLayout {
                        id: hall
                        x: 11
                        y: 9
                        width: parent.width - 22
                        spacing: 9
                        RowLayout {
                            Layout.fillWidth: true
                            Column {
                                spacing: 2
                                Text { text: root.t("基础混响", "Base hall"); color: root.ink; font.pixelSize: 15; font.bold: true }
                                Text { objectName: "modeLine"; text: vm.modeLine; color: root.secondary; font.pixelSize: 11 }
                            }
                            Item { Layout.fillWidth: true }
                            StudioMenuStyle3 {
                                objectName: "hallPreset"
                                padding: 0
                                menu: presetMenu
                                contentItem: Row {
                                    spacing: 4
                                    Text { text: vm.presetName; color: Skin.accent; font.pixelSize: 15; font.bold: true }
                                    Symbol { name: "chevron.down"; size: 12; color: Skin.accent; anchors.verticalCenter: parent.verticalCenter }
                                }
                                Menu {
                                    id: presetMenu
                                    objectName: "hallPresetMenu"
                                    Repeater {
                                        model: vm.presets
                                        delegate: MenuItem {
                                            required property int index
                                            required property string modelData
                                            objectName: "hall." + index
                                            text: modelData
                                            onTriggered: vm.choosePreset(index)
                                        }
                                    }
                                }
                            }
                        }
                        GridLayout {
                            Layout.fillWidth: true
                            columns: root.columns(sections.width - 24)
                            columnSpacing: 24
                            rowSpacing: 6
                            Repeater {
                                model: 4
                                delegate: HallRow {
                                    required property int index
                                    objectName: "parameter." + index
                                    Layout.fillWidth: true
                                    Layout.minimumWidth: 255
                                    ink: root.ink
                                    label: [root.t("混合", "Mix"), root.t("衰减", "Decay"), root.t("高频阻尼", "Damping"),
                                            root.t("预延迟", "Pre-delay")][index]
                                    value: vm.parameters[index] ? vm.parameters[index].value : 0
                                    readout: vm.parameters[index] ? vm.parameters[index].readout : ""
                                    onMoved: (v) => vm.setParameter(index, v)
                                    onEnded: vm.endAdjust()
                                }
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: root.t("试听使用基础混响和各轨发送量，暂时跳过场景。", "Preview uses the base hall and sends, ignoring scenes.")
                            color: root.secondary
                            font.pixelSize: 11
                            wrapMode: Text.Wrap
                        }
                    }
                }

                // Scene editor.
                Item {
                    objectName: "sceneEditor"
                    width: parent.width
                    height: editor.implicitHeight + 18
                    SkinCabinet { anchors.fill: parent }
                    ColumnLayout {
                        id: editor
                        x: 11
                        y: 9
                        width: parent.width - 22
                        spacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            Text { text: root.t("小节场景", "Bar scenes"); color: root.ink; font.pixelSize: 15; font.bold: true }
                            Item { Layout.fillWidth: true }
                            Switch {
                                objectName: "automation"
                                text: root.t("自动切换", "Automation")
                                checked: vm.automation
                                palette.highlight: root.switchTint
                                palette.windowText: root.ink
                                onToggled: vm.setAutomation(checked)
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 7
                            TextField {
                                id: nameField
                                objectName: "sceneName"
                                Layout.fillWidth: true
                                placeholderText: root.t("场景名称", "Scene name")
                                text: vm.name
                                onTextEdited: {
                                    vm.name = text
                                    if (text !== vm.name) text = vm.name
                                }
                            }
                            Pad {
                                objectName: "replace"
                                visible: vm.hasScene
                                text: root.t("替换", "Replace")
                                symbol: "arrow.triangle.2.circlepath"
                                on: true
                                h: 30
                                onClicked: vm.askReplace()
                            }
                            Pad {
                                objectName: "store"
                                visible: !vm.hasScene
                                enabled: !vm.full
                                text: root.t("存入", "Store")
                                symbol: "plus"
                                on: true
                                h: 30
                                onClicked: vm.store()
                            }
                        }
                        Text {
                            objectName: "notice"
                            Layout.fillWidth: true
                            visible: vm.notice !== ""
                            text: vm.notice
                            color: Skin.accent
                            font.pixelSize: 11
                            wrapMode: Text.Wrap
                        }
                    }
                }

                // Sends and pans.
                Rectangle {
                    objectName: "sends"
                    width: parent.width
                    height: sendColumn.implicitHeight + 24
                    radius: Skin.radius
                    color: root.classic ? Qt.rgba(0, 0, 0, 0.45) : Skin.panel
                    ColumnLayout {
                        id: sendColumn
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 8
                        Row {
                            spacing: 0
                            Repeater {
                                model: [root.t("混响发送", "Reverb send"), root.t("立体声像", "Pan")]
                                delegate: Button {
                                    required property int index
                                    required property string modelData
                                    objectName: index === 0 ? "showSends" : "showPans"
                                    width: 160
                                    text: modelData
                                    checkable: true
                                    checked: vm.balancing === (index === 1)
                                    onClicked: vm.balancing = (index === 1)
                                }
                            }
                        }
                        GridLayout {
                            Layout.fillWidth: true
                            columns: root.columns(sections.width - 24)
                            columnSpacing: 24
                            rowSpacing: 5
                            Repeater {
                                model: vm.tracks
                                delegate: HallRow {
                                    required property var modelData
                                    objectName: "track." + modelData.track
                                    Layout.fillWidth: true
                                    Layout.minimumWidth: 255
                                    ink: root.ink
                                    tint: Skin.track(modelData.track)
                                    label: modelData.label
                                    value: modelData.value
                                    readout: modelData.readout
                                    onMoved: (v) => vm.setTrack(modelData.track, v)
                                    onEnded: vm.endAdjust()
                                }
                            }
                        }
                    }
                }

                // Saved scenes.
                ColumnLayout {
                    objectName: "scenes"
                    x: 10
                    width: parent.width - 20
                    spacing: 7
                    RowLayout {
                        Layout.fillWidth: true
                        Text { text: root.t("已存场景", "Saved scenes"); color: Skin.accent; font.pixelSize: 15; font.bold: true }
                        Item { Layout.fillWidth: true }
                        Text { objectName: "count"; text: vm.countText; color: root.ink; font.pixelSize: 11; font.family: "monospace" }
                    }
                    Text {
                        objectName: "help"
                        Layout.fillWidth: true
                        visible: vm.scenes.length === 0
                        text: root.t("选定小节，调好混响后存入场景。开启自动切换后，场景会依次生效。",
                                   "Choose a bar and store a mix. Turn on automation to play the scenes in order.")
                        color: root.secondary
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                    Repeater {
                        model: vm.scenes
                        delegate: Rectangle {
                            required property var modelData
                            required property int index
                            objectName: "scene." + index
                            Layout.fillWidth: true
                            height: sceneRow.implicitHeight + 14
                            radius: 5
                            color: modelData.current ? Qt.alpha(Skin.accent, 0.14)
                                   : Skin.isLight ? Skin.panel : Qt.rgba(0, 0, 0, 0.36)
                            RowLayout {
                                id: sceneRow
                                x: 7
                                y: 7
                                width: parent.width - 14
                                spacing: 8
                                Readout { text: modelData.number; size: 13 }
                                Column {
                                    Layout.fillWidth: true
                                    spacing: 3
                                    Text { text: modelData.name; color: root.ink; font.pixelSize: 14; font.bold: true; elide: Text.ElideRight; width: parent.width }
                                    Text { text: modelData.detail; color: root.secondary; font.pixelSize: 11; elide: Text.ElideRight; width: parent.width }
                                }
                                Pad {
                                    objectName: "load"
                                    text: root.t("载入", "Load")
                                    h: 28
                                    onClicked: vm.load(modelData.id)
                                }
                                Pad {
                                    objectName: "remove"
                                    symbol: "trash"
                                    h: 28
                                    Accessible.name: root.t("移除场景", "Remove scene")
                                    onClicked: vm.askRemove(modelData.id)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The confirmation of a replacement or a removal.
    Dialog {
        id: confirmation
        objectName: "confirmation"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 380
        visible: vm.asking !== ""
        title: vm.asking === "remove" ? root.t("移除混响场景？", "Remove this scene?") : root.t("替换此小节的混响场景？", "Replace this scene?")
        Label { text: vm.askingTitle }
        onRejected: vm.confirm(false)
        footer: DialogButtonBox {
            Button {
                objectName: "confirmation.yes"
                text: vm.asking === "remove" ? root.t("移除", "Remove") : root.t("替换", "Replace")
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
