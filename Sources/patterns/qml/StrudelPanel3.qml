import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Desk
import Quillmar.Patterns

// The pattern workspace. With `drafts` (the window's store) it is the workbench: command bar, draft tabs,
// editor, project browser, pattern settings and the output bar; `dismissed` asks the host to close it.
// Without a store it is a lesson's exercise on `text`: the editor, the settings and the action row.
// A host may hand a ready `panel` (a StrudelPanel3) instead of the desk.
Rectangle {
    id: root
    objectName: "StrudelPanel3"
    property QtObject desk: null
    // The studio window mounts the view with its `view`; the window's draft store is `view.patterns`.
    property var view: null
    // Until the window owns a store, the workbench makes one of its own over the same folder.
    readonly property QtObject ownDrafts: view && !view.patterns && desk ? PatternViews.drafts(root) : null
    property QtObject drafts: view ? (view.patterns ? view.patterns : ownDrafts) : null
    property string text: ""
    property QtObject panel: desk ? (drafts ? PatternViews.workbench(desk, drafts, root)
                                           : PatternViews.exercise(desk, text, root)) : null
    Component.onCompleted: if (ownDrafts) PatternViews.load(ownDrafts, desk)
    readonly property bool workbench: panel ? !panel.exercise : false
    // The store the workbench edits, also when a host hands a ready panel.
    readonly property QtObject store: workbench ? panel.drafts : null
    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }
    signal dismissed()

    // The size classes of the space the workspace occupies.
    readonly property strudelLayout3 layout: PatternViews.layout(width, height)
    readonly property bool narrow: layout.narrow
    readonly property bool small: layout.small
    readonly property bool dockBrowser: layout.browserDocks
    readonly property bool dockDetails: layout.inspectorDocks
    readonly property real pad: layout.padding
    readonly property real leftWidth: layout.browserWidth
    readonly property real rightWidth: layout.inspectorWidth
    readonly property real sideWidth: panel ? panel.sidebarWidth(width, height) : 0

    property bool collapseLeft: false
    property bool collapseRight: false
    property bool browser: false
    property bool details: false
    property bool renaming: false
    property bool deleting: false
    readonly property bool quiet: !browser && !details && !renaming && !deleting && !(panel && panel.saving)
                                  && !(panel && panel.unsaved)
                                  && !(panel && panel.drafts.error !== "")

    implicitWidth: 1300
    implicitHeight: 840
    color: Skin.base
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"

    // Gives a small window room for the workbench while it is shown, and gives it back afterwards.
    StrudelWindow3 {
        width: 1
        height: 1
        visible: root.workbench
        Accessible.ignored: true
    }

    // The window's phase as its host passes it (0 active, 1 inactive, 2 background).
    property int scenePhase: 0
    onScenePhaseChanged: if (panel) panel.phaseChanged(scenePhase)
    // The studio window keeps the workspace made while the arrangement shows: hiding it is its leaving.
    onVisibleChanged: if (!visible && panel) panel.disappeared()

    Connections {
        target: root.panel
        function onLeaveRequested() {
            root.dismissed()
            // In the studio window the workspace is the desk's sheet: closing it returns to the arrangement.
            if (root.view && root.desk) root.desk.sheet = ""
        }
    }
    // Escape closes the side panels first; with none open it passes on, and the host leaves the workspace.
    Keys.onEscapePressed: event => {
        if (!browser && !details) {
            event.accepted = false
            return
        }
        browser = false
        details = false
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: root.panel !== null
        onActivated: root.panel.busy ? root.panel.cancelRender() : root.panel.preview(false)
    }

    // The Edit menu's draft items and the return action, while the workbench is shown with nothing over
    // itself. The studio window keeps the workspace mounted while it shows the arrangement: hidden, it
    // offers neither.
    readonly property bool offering: root.workbench && root.quiet && root.visible
    EditFocus3 {
        key: EditFocus3.DraftEdits
        source: root.offering ? root.panel.draftCommands : null
        scene: true
    }
    StrudelReturn3 {
        panel: root.panel
        active: root.offering
        width: 1
        height: 1
    }

    // ---- Shared pieces ----

    component IconButton: StudioPress3 {
        id: icon
        property string symbol
        property string label
        implicitWidth: 36
        implicitHeight: 36
        Accessible.name: label
        ToolTip.text: label
        ToolTip.visible: hovered && label !== ""
        contentItem: Item {
            Symbol { anchors.centerIn: parent; name: icon.symbol; color: Skin.accent; size: 17 }
        }
    }

    component FaceButton: StudioPress3 {
        id: face
        property string symbol
        property string label
        property bool on: false
        property string help: label
        implicitHeight: 34
        implicitWidth: faceItem.implicitWidth > 0 ? faceItem.implicitWidth : 40
        Accessible.name: label
        ToolTip.text: help
        ToolTip.visible: hovered && help !== ""
        contentItem: PanelButtonFace {
            id: faceItem
            text: face.text
            symbol: face.symbol
            on: face.on
            h: 34
        }
    }

    component Heading: RowLayout {
        property string symbol
        property string label
        spacing: 6
        Symbol { name: parent.symbol; color: Skin.accent; size: 15 }
        Label { text: parent.label; font.bold: true; color: Skin.accent; Layout.fillWidth: true; elide: Text.ElideRight }
    }

    // ---- The editor ----

    // The workbench's editor follows the selected draft's saved place; a lesson's exercise has none.
    component Editor: StrudelEditor3 {
        text: root.panel ? root.panel.code : ""
        store: root.store
        onEdited: (text) => { if (root.panel && root.panel.code !== text) root.panel.code = text }
    }

    // ---- The settings block ----

    // A segmented picker of the frame's faces: the chosen segment lit, all of equal width.
    component Segments: RowLayout {
        id: segments
        property var labels: []
        property int current: -1
        signal picked(int index)
        spacing: 2
        Repeater {
            model: segments.labels
            delegate: StudioPress3 {
                required property int index
                required property string modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 60
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData
                Accessible.checked: index === segments.current
                onClicked: if (index !== segments.current) segments.picked(index)
                contentItem: Face {
                    text: modelData
                    on: index === segments.current
                    h: 30
                    opacity: enabled ? 1 : 0.45
                }
            }
        }
    }

    // The program's pop-up menu in the skin's colours.
    component SkinMenu: Menu {
        palette.base: Skin.surface
        palette.window: Skin.surface
        palette.windowText: root.ink
        palette.text: root.ink
        palette.buttonText: root.ink
        palette.highlight: Skin.accent
        palette.highlightedText: Skin.isLight ? "white" : Skin.base
        palette.mid: Skin.outline
        palette.dark: Skin.outline
    }
    // An entry of it, faded while it cannot be chosen.
    component SkinItem: MenuItem {
        opacity: enabled ? 1 : 0.45
    }

    component Settings: ColumnLayout {
        spacing: 7
        RowLayout {
            Layout.fillWidth: true
            Pad {
                objectName: "strudel.open"
                symbol: "folder"
                text: root.t("打开文件", "Open file")
                h: 30
                onClicked: importer.open()
            }
            Item { Layout.fillWidth: true }
            Pad {
                id: exportButton
                objectName: "strudel.export"
                symbol: "square.and.arrow.up"
                text: root.t("导出", "Export")
                h: 30
                Accessible.role: Accessible.ButtonMenu
                onClicked: exportMenu.popup(exportButton, 0, exportButton.height)
                SkinMenu {
                    id: exportMenu
                    SkinItem { text: root.t("当前草稿", "Editor draft"); onTriggered: root.panel.exportItem(0) }
                    SkinItem { text: root.t("上次导入原文", "Last imported source"); enabled: root.panel && root.panel.hasSource; onTriggered: root.panel.exportItem(1) }
                    SkinItem { text: root.t("当前工程音符（不含混音）", "Project notes only"); onTriggered: root.panel.exportItem(2) }
                    SkinItem { text: root.t("片段试听 WAV", "Pattern WAV"); enabled: root.panel && root.panel.canExportWav; onTriggered: root.panel.exportItem(3) }
                }
            }
        }
        GridLayout {
            id: steppers
            Layout.fillWidth: true
            // One row when both fit, else a column spaced 4.
            columns: parent.width >= barBox.implicitWidth + cycleBox.implicitWidth + 10 ? 2 : 1
            rowSpacing: 4
            columnSpacing: 10
            RowLayout {
                id: barBox
                spacing: 4
                // The label says the number; the stepper only nudges it.
                Text {
                    text: barStepper.label
                    textFormat: Text.PlainText
                    color: root.ink
                    font: Fonts.font("system", "regular", 14)
                    Layout.rightMargin: 2
                }
                Stepper3 {
                    id: barStepper
                    objectName: "strudel.bar"
                    label: root.panel ? root.t("起始 ", "Bar ") + (root.panel.drafts.bar + 1) : ""
                    from: 0
                    to: root.panel ? root.panel.lastBar : 0
                    value: root.panel ? root.panel.drafts.bar : 0
                    onMoved: (v) => root.panel.drafts.bar = v
                }
            }
            RowLayout {
                id: cycleBox
                Layout.alignment: steppers.columns === 2 ? Qt.AlignRight : Qt.AlignLeft
                spacing: 4
                // The label says the number; the stepper only nudges it.
                Text {
                    text: cycleStepper.label
                    textFormat: Text.PlainText
                    color: root.ink
                    font: Fonts.font("system", "regular", 14)
                    Layout.rightMargin: 2
                }
                Stepper3 {
                    id: cycleStepper
                    objectName: "strudel.cycles"
                    label: root.panel ? root.panel.cycleText(root.panel.drafts.cycles) : ""
                    from: 1
                    to: 64
                    value: root.panel ? root.panel.drafts.cycles : 1
                    onMoved: (v) => root.panel.drafts.cycles = v
                }
            }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pointSize: 10
            color: Skin.muted
            text: root.t("兼容子集 · 每周期 4 个四分拍，跟随工程速度。", "Subset · 4 quarter notes per cycle at project tempo.")
        }
    }

    // ---- Feedback and actions ----

    component Feedback: ColumnLayout {
        spacing: 3
        TextEdit {
            Layout.fillWidth: true
            readOnly: true
            selectByMouse: true
            wrapMode: Text.Wrap
            font.pointSize: 10
            color: root.ink
            text: root.panel ? root.panel.message : ""
        }
        Label {
            visible: root.panel && root.panel.hasTake
            Layout.fillWidth: true
            font.bold: true
            font.pointSize: 10
            color: root.ink
            text: root.panel ? root.panel.summary : ""
        }
        Label {
            visible: root.panel && root.panel.hasTake
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pointSize: 10
            color: Skin.muted
            text: root.panel ? root.panel.trackNames : ""
        }
    }

    component AuditionPicker: Segments {
        objectName: "strudel.mode"
        labels: [root.t("原稿", "Original"), root.t("片段", "Pattern"), root.t("合奏", "Mix")]
        enabled: root.panel && root.panel.hasCurrent && !root.panel.busy
        current: root.panel ? root.panel.selection : -1
        onPicked: (index) => root.panel.selection = index
    }

    component Actions: RowLayout {
        spacing: 8
        Pad {
            objectName: "strudel.preview.action"
            text: root.panel ? root.panel.previewLabel : ""
            onClicked: root.panel.busy ? root.panel.cancelRender() : root.panel.preview(false)
        }
        Pad {
            objectName: "strudel.listen"
            text: root.panel ? root.panel.listenLabel : ""
            enabled: root.panel && root.panel.canListen
            onClicked: root.panel.listen()
        }
        Item { Layout.fillWidth: true }
        // The prominent one: lit.
        Pad {
            objectName: "strudel.apply"
            on: true
            text: root.panel ? root.panel.writeLabel : ""
            enabled: root.panel && root.panel.canWrite
            onClicked: root.panel.write()
        }
    }

    // ---- The workbench ----

    component ProjectBrowser: ColumnLayout {
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Heading { symbol: "folder"; label: root.t("本机草稿", "Local drafts"); Layout.fillWidth: true }
            Label {
                objectName: "strudel.count"
                text: root.panel ? root.panel.drafts.count + "/8" : ""
                font.family: "monospace"
                color: Skin.accent
            }
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pointSize: 10
            color: Skin.muted
            text: root.t("未提交的草稿只保存在这台设备。", "Uncommitted drafts stay on this device.")
        }
        Repeater {
            model: root.panel ? root.panel.drafts.drafts : []
            delegate: StudioPress3 {
                required property var modelData
                Layout.fillWidth: true
                implicitHeight: 44
                onClicked: { root.panel.drafts.selectId(modelData.id); root.browser = false }
                contentItem: RowLayout {
                    spacing: 8
                    Symbol { name: modelData.selected ? "checkmark.circle.fill" : "doc.text"; color: Skin.accent; size: 15 }
                    Label { text: modelData.name; color: root.ink; elide: Text.ElideRight; Layout.fillWidth: true }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Skin.outline }
        Heading { symbol: "music.note.list"; label: root.t("工程音轨", "Project tracks"); Layout.fillWidth: true }
        Repeater {
            model: root.panel ? root.panel.tracks : []
            delegate: RowLayout {
                required property var modelData
                Layout.fillWidth: true
                Item {
                    implicitWidth: 16
                    implicitHeight: 16
                    Symbol { anchors.centerIn: parent; name: modelData.linked ? "link" : "music.note"; color: Skin.accent; size: 13 }
                }
                Label { text: modelData.name; color: root.ink; maximumLineCount: 2; wrapMode: Text.Wrap; Layout.fillWidth: true }
                Label { text: String(modelData.notes); color: Skin.muted; font.family: "monospace" }
            }
        }
    }

    component PatternDetails: ColumnLayout {
        objectName: "strudel.patternDetails"
        spacing: 14
        Heading { symbol: "slider.horizontal.3"; label: root.t("片段设置", "Pattern details"); Layout.fillWidth: true }
        Settings { Layout.fillWidth: true }
        ColumnLayout {
            visible: root.panel && root.panel.linked
            Layout.fillWidth: true
            Segments {
                objectName: "strudel.destination"
                Layout.fillWidth: true
                labels: [root.t("更新关联轨", "Update linked"), root.t("新轨", "New tracks")]
                current: root.panel && root.panel.update ? 0 : 1
                onPicked: (index) => root.panel.update = index === 0
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pointSize: 10
                color: Skin.muted
                text: root.panel ? root.panel.destinationCaption : ""
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Skin.outline }
        Heading { symbol: "headphones"; label: root.t("试听内容", "Audition"); Layout.fillWidth: true }
        AuditionPicker { Layout.fillWidth: true }
        Feedback { Layout.fillWidth: true }
        ColumnLayout {
            visible: root.panel && root.panel.tips
            Layout.fillWidth: true
            Rectangle { Layout.fillWidth: true; height: 1; color: Skin.outline }
            Heading { symbol: "lightbulb"; label: root.t("试一试", "Try this"); Layout.fillWidth: true }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: Skin.muted
                text: root.panel ? root.panel.listeningTip : ""
            }
        }
    }

    component CommandBar: RowLayout {
        spacing: root.layout.barSpacing
        FaceButton {
            objectName: "strudel.back"
            symbol: "chevron.left"
            text: root.narrow ? "" : root.t("编排", "Arrange")
            label: root.t("编排", "Arrange")
            help: label + " Shift+Ctrl+J"
            onClicked: root.panel.returnToArrangement()
        }
        IconButton {
            objectName: "strudel.browser"
            symbol: "sidebar.left"
            label: root.t("工程与草稿", "Project and drafts")
            onClicked: root.dockBrowser ? root.collapseLeft = !root.collapseLeft : root.browser = true
        }
        Row {
            visible: !root.small
            spacing: 8
            Label { text: "Strudel"; font.bold: true; font.pointSize: 15; color: Skin.accent }
            Label {
                text: root.panel ? root.panel.projectTitle : ""
                font.pointSize: 15
                color: Skin.titleInk
                elide: Text.ElideMiddle
                width: Math.min(implicitWidth, 260)
            }
        }
        Item { Layout.fillWidth: true }
        FaceButton {
            objectName: "strudel.preview"
            symbol: root.panel && root.panel.busy ? "xmark" : "waveform"
            label: root.panel && root.panel.busy ? root.t("取消", "Cancel") : root.t("预览", "Preview")
            text: root.narrow ? "" : label
            help: root.panel && root.panel.busy ? root.t("取消 Ctrl+Return", "Cancel Ctrl+Return")
                                                : root.t("静默预览 Ctrl+Return", "Preview silently Ctrl+Return")
            onClicked: root.panel.busy ? root.panel.cancelRender() : root.panel.preview(false)
        }
        FaceButton {
            objectName: "strudel.listen"
            symbol: root.panel && root.panel.playing ? "stop.fill" : "play.fill"
            label: root.panel ? root.panel.listenLabel : ""
            text: root.small ? "" : label
            on: true
            enabled: root.panel && root.panel.canListen
            opacity: enabled ? 1 : 0.5
            onClicked: root.panel.hasTake ? root.panel.listen() : root.panel.preview(true)
        }
        FaceButton {
            objectName: "strudel.apply"
            symbol: "checkmark"
            label: root.panel ? root.panel.writeLabel : ""
            text: root.narrow ? "" : (root.panel && root.panel.update ? root.t("更新关联轨", "Update linked") : label)
            help: root.panel ? root.panel.applyHelp : ""
            enabled: root.panel && root.panel.canWrite
            on: enabled
            opacity: enabled ? 1 : 0.55
            onClicked: root.panel.write()
        }
        IconButton {
            objectName: "strudel.details"
            symbol: "sidebar.right"
            label: root.t("片段设置与导出", "Pattern settings and export")
            onClicked: root.dockDetails ? root.collapseRight = !root.collapseRight : root.details = true
        }
    }

    component FileTabs: RowLayout {
        spacing: 4
        ListView {
            id: tabs
            objectName: "strudel.tabs"
            Layout.fillWidth: true
            implicitHeight: 34
            orientation: ListView.Horizontal
            spacing: 4
            clip: true
            model: root.panel ? root.panel.drafts.drafts : []
            currentIndex: {
                const list = root.panel ? root.panel.drafts.drafts : []
                for (let i = 0; i < list.length; ++i) if (list[i].selected) return i
                return -1
            }
            onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
            Component.onCompleted: positionViewAtIndex(currentIndex, ListView.Contain)
            delegate: StudioPress3 {
                required property var modelData
                objectName: "strudel.tab." + modelData.id
                implicitHeight: 34
                Accessible.selected: modelData.selected
                onClicked: root.panel.drafts.selectId(modelData.id)
                background: Rectangle { radius: 7; color: modelData.selected ? Skin.selected : Skin.panel }
                contentItem: Row {
                    leftPadding: 12
                    rightPadding: 12
                    spacing: 6
                    Symbol { anchors.verticalCenter: parent.verticalCenter; name: "doc.text"; color: root.ink; size: 13 }
                    Label { anchors.verticalCenter: parent.verticalCenter; text: modelData.name; color: root.ink }
                }
            }
        }
        IconButton {
            objectName: "strudel.drafts.undo"
            symbol: "arrow.uturn.backward"
            // Worded at the call, in the language the switch holds now.
            label: { root.english; return root.panel ? root.panel.drafts.undoLabel : "" }
            enabled: root.panel && root.panel.drafts.canUndo
            opacity: enabled ? 1 : 0.45
            onClicked: root.panel.drafts.step(false)
        }
        IconButton {
            objectName: "strudel.drafts.redo"
            symbol: "arrow.uturn.forward"
            label: { root.english; return root.panel ? root.panel.drafts.redoLabel : "" }
            enabled: root.panel && root.panel.drafts.canRedo
            opacity: enabled ? 1 : 0.45
            onClicked: root.panel.drafts.step(true)
        }
        DraftMenu {}
    }

    component DraftMenu: IconButton {
        id: menuButton
        objectName: "strudel.files"
        symbol: "doc.badge.plus"
        label: root.t("草稿操作", "Draft actions")
        ToolTip.text: root.t("新建、导入或导出草稿", "New, import or export draft")
        onClicked: draftMenu.open()
        SkinMenu {
            id: draftMenu
            y: menuButton.height
            readonly property bool creating: root.panel && !root.panel.drafts.storageBlocked && root.panel.drafts.count <= 7
            SkinItem {
                text: { root.english; return root.panel ? root.panel.drafts.undoLabel : "" }
                enabled: root.panel && root.panel.drafts.canUndo
                onTriggered: root.panel.drafts.step(false)
            }
            SkinItem {
                text: { root.english; return root.panel ? root.panel.drafts.redoLabel : "" }
                enabled: root.panel && root.panel.drafts.canRedo
                onTriggered: root.panel.drafts.step(true)
            }
            MenuSeparator {}
            SkinItem { text: root.t("新建草稿", "New draft"); enabled: draftMenu.creating; onTriggered: root.panel.newDraft() }
            SkinItem { text: root.t("打开文件…", "Open file…"); enabled: draftMenu.creating; onTriggered: importer.open() }
            SkinItem { text: root.t("钢琴与鼓示例", "Piano and drums example"); enabled: draftMenu.creating; onTriggered: root.panel.exampleDraft() }
            SkinItem { text: root.t("从当前音符生成副本", "Copy from project notes"); enabled: draftMenu.creating; onTriggered: root.panel.copyNotes() }
            SkinItem { text: root.t("复制已提交的原文", "Copy committed source"); enabled: draftMenu.creating && root.panel.hasSource; onTriggered: root.panel.copySource() }
            MenuSeparator {}
            SkinItem { text: root.t("改名…", "Rename…"); onTriggered: { renameField.text = root.panel.drafts.name; root.renaming = true } }
            SkinItem { text: root.t("导出当前草稿", "Export draft"); onTriggered: root.panel.exportItem(0) }
            SkinItem {
                text: root.t("删除草稿…", "Delete draft…")
                enabled: root.panel && !root.panel.drafts.storageBlocked && root.panel.drafts.count >= 2
                onTriggered: root.deleting = true
            }
        }
    }

    component OutputBar: ColumnLayout {
        spacing: 2
        StudioPress3 {
            objectName: "strudel.output"
            Layout.fillWidth: true
            implicitHeight: 24
            onClicked: root.panel.showOutput = !root.panel.showOutput
            contentItem: RowLayout {
                spacing: 6
                Symbol {
                    name: "chevron.right"
                    color: Skin.accent
                    size: 11
                    rotation: root.panel && root.panel.showOutput ? 90 : 0
                }
                Label { text: root.t("输出", "Output"); font.bold: true; font.pointSize: 10; color: Skin.accent }
                BusyIndicator { visible: root.panel && root.panel.busy; running: visible; implicitWidth: 16; implicitHeight: 16 }
                Item { Layout.fillWidth: true }
                Label { text: root.panel ? root.panel.positionSummary : ""; font.pointSize: 10; color: Skin.accent }
                Label { visible: !root.small; text: root.panel ? root.panel.sizeText : ""; font.pointSize: 10; color: Skin.accent }
            }
        }
        ScrollView {
            visible: root.panel && root.panel.showOutput
            Layout.fillWidth: true
            implicitHeight: root.small ? 35 : 45
            TextEdit {
                objectName: "strudel.status"
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                color: root.ink
                text: root.panel ? root.panel.message : ""
            }
        }
    }

    // ---- Layouts ----

    Loader {
        anchors.fill: parent
        anchors.margins: root.pad
        sourceComponent: root.panel ? (root.workbench ? bench : exercise) : null
    }

    Component {
        id: bench
        ColumnLayout {
            spacing: 8
            CommandBar { Layout.fillWidth: true }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                readonly property bool leftShown: root.dockBrowser && !root.collapseLeft
                readonly property bool rightShown: root.dockDetails && !root.collapseRight
                ScrollView {
                    id: leftColumn
                    visible: parent.leftShown
                    anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                    width: root.leftWidth
                    contentWidth: availableWidth
                    ProjectBrowser { width: root.leftWidth - 4 }
                }
                ColumnLayout {
                    anchors {
                        left: parent.leftShown ? leftColumn.right : parent.left
                        leftMargin: parent.leftShown ? 12 : 0
                        right: parent.rightShown ? rightColumn.left : parent.right
                        rightMargin: parent.rightShown ? 12 : 0
                        top: parent.top
                        bottom: parent.bottom
                    }
                    spacing: 6
                    FileTabs { visible: !root.layout.low; Layout.fillWidth: true }
                    Editor { Layout.fillWidth: true; Layout.fillHeight: true }
                    OutputBar { visible: !root.layout.low; Layout.fillWidth: true }
                }
                ScrollView {
                    id: rightColumn
                    visible: parent.rightShown
                    anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
                    width: root.rightWidth
                    contentWidth: availableWidth
                    PatternDetails { width: root.rightWidth - 4 }
                }
            }
            // A short workbench has no output area: one line of status under the columns instead.
            Label {
                objectName: "strudel.status"
                visible: root.layout.low && root.panel && (root.panel.status !== "" || root.panel.busy)
                Layout.fillWidth: true
                text: root.panel ? root.panel.message : ""
                font.pointSize: 10
                color: root.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    Component {
        id: exercise
        ColumnLayout {
            spacing: 8
            readonly property bool side: root.sideWidth > 0
            Settings { visible: !parent.side && root.height >= 326; Layout.fillWidth: true }
            GridLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                columns: parent.side ? 2 : 1
                columnSpacing: 12
                rowSpacing: 8
                Editor { Layout.fillWidth: true; Layout.fillHeight: true; Layout.minimumHeight: 40 }
                ColumnLayout {
                    spacing: 6
                    Layout.preferredWidth: parent.columns === 2 ? root.sideWidth : -1
                    Layout.fillWidth: parent.columns === 1
                    Layout.fillHeight: parent.columns === 2
                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: root.sideWidth > 0
                        Layout.preferredHeight: root.sideWidth > 0 ? -1 : (root.height < 326 ? 76 : 65)
                        clip: true
                        ScrollView {
                            anchors.fill: parent
                            contentWidth: availableWidth
                            ColumnLayout {
                                width: parent.width
                                spacing: 10
                                Settings { visible: root.sideWidth > 0 || root.height < 326; Layout.fillWidth: true }
                                Rectangle { visible: root.sideWidth > 0 || root.height < 326; Layout.fillWidth: true; height: 1; color: Skin.outline }
                                Feedback { Layout.fillWidth: true }
                            }
                        }
                    }
                    AuditionPicker {
                        visible: root.panel && root.panel.hasTake
                        labels: [root.t("原稿", "Original"), root.t("新轨", "New tracks"), root.t("合奏", "Mix")]
                        Layout.fillWidth: true
                    }
                    Actions { Layout.fillWidth: true }
                }
            }
        }
    }

    // ---- Drawers, prompts and dialogs ----

    // A closed drawer lingers: its content is made each time it opens and goes when it closes, so that no
    // layout of a hidden drawer is laid out again (the window growing, a draft renamed) over rows its
    // lists have already dropped.
    component Drawer3: Popup {
        id: drawer
        property string title
        default property Component content
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(410, root.width - 24)
        height: Math.min(650, root.height - 24)
        padding: 12
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }
        background: Rectangle { radius: 15; color: Skin.panel }
        contentItem: ColumnLayout {
            RowLayout {
                Layout.fillWidth: true
                Layout.minimumHeight: 44
                Label { text: drawer.title; font.bold: true; color: root.ink; Layout.fillWidth: true }
                Pad {
                    objectName: "strudel.drawer.done"
                    text: root.t("完成", "Done")
                    h: 30
                    onClicked: drawer.close()
                }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                Loader {
                    width: parent.width
                    active: drawer.visible
                    sourceComponent: drawer.content
                }
            }
        }
    }

    Drawer3 {
        objectName: "strudel.browserDrawer"
        title: root.t("工程与草稿", "Project and drafts")
        visible: root.browser
        onClosed: root.browser = false
        ProjectBrowser {}
    }
    Drawer3 {
        objectName: "strudel.detailsDrawer"
        title: root.t("片段设置与导出", "Pattern settings and export")
        visible: root.details
        onClosed: root.details = false
        PatternDetails {}
    }

    Dialog {
        id: renameDialog
        objectName: "strudel.rename"
        modal: true
        focus: true
        anchors.centerIn: Overlay.overlay
        visible: root.renaming
        title: root.t("草稿名称", "Draft name")
        footer: DialogButtonBox {
            Button { text: root.t("取消", "Cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button { text: root.t("确定", "OK"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        TextField {
            id: renameField
            objectName: "strudel.rename.field"
            focus: true
            width: 260
            placeholderText: root.t("名称", "Name")
            onAccepted: renameDialog.accept()
        }
        onAccepted: { root.panel.drafts.renameTo(renameField.text); root.renaming = false }
        onRejected: root.renaming = false
    }
    Dialog {
        objectName: "strudel.delete"
        modal: true
        anchors.centerIn: Overlay.overlay
        visible: root.deleting
        title: root.t("删除本机草稿？", "Delete this local draft?")
        footer: DialogButtonBox {
            Button { text: root.t("取消", "Cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button {
                objectName: "strudel.delete.confirm"
                text: root.t("删除草稿", "Delete draft")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { root.panel.drafts.removeSelected(); root.deleting = false }
            }
        }
        onRejected: root.deleting = false
    }
    // Leaving while the draft could not be saved: export it first, or leave knowingly.
    Dialog {
        id: unsavedQuestion
        width: Math.min(444, root.width - 24)
        objectName: "strudel.unsaved"
        modal: true
        anchors.centerIn: Overlay.overlay
        visible: root.panel ? root.panel.unsaved : false
        closePolicy: Popup.CloseOnEscape
        title: root.t("本机草稿尚未保存", "Local draft is unsaved")
        Label {
            width: Math.min(396, root.width - 48)
            wrapMode: Text.Wrap
            text: root.t("请先导出副本。切换工程或退出应用可能丢失更改。",
                         "Export a copy first. Switching projects or quitting could lose your changes.")
        }
        footer: DialogButtonBox {
            Button {
                objectName: "strudel.unsaved.export"
                text: root.t("导出草稿", "Export draft")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                objectName: "strudel.unsaved.leave"
                text: root.t("仍然离开", "Leave anyway")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: root.panel.leaveAnyway()
            }
        }
        onAccepted: { root.panel.unsaved = false; root.panel.exportItem(0) }
        onRejected: if (root.panel) root.panel.unsaved = false
    }
    // Every store error is shown once the unsaved question is gone; closing it in any way clears it.
    Dialog {
        id: storeAlert
        width: Math.min(444, root.width - 24)
        objectName: "strudel.storeError"
        modal: true
        anchors.centerIn: Overlay.overlay
        closePolicy: Popup.CloseOnEscape
        // Hiding it for the unsaved question is not an answer: only the user's dismissal clears the error.
        readonly property bool wanted: root.store !== null && root.store.error !== "" && !(root.panel && root.panel.unsaved)
        onWantedChanged: Qt.callLater(sync)
        Component.onCompleted: sync()
        function sync() {
            if (wanted && !visible) open()
            else if (!wanted && visible) close()
        }
        title: root.t("本机草稿", "Local draft")
        Label {
            width: Math.min(396, root.width - 48)
            wrapMode: Text.Wrap
            text: root.store ? root.store.error : ""
        }
        footer: DialogButtonBox {
            Button { text: root.t("好", "OK"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
        }
        onAccepted: if (root.store) root.store.clearError()
        onRejected: if (root.store) root.store.clearError()
    }

    FileDialogLoader { id: importer }
    component FileDialogLoader: Item {
        signal chosen(url file)
        function open() { loader.active = true; loader.item.open() }
        Loader {
            id: loader
            active: false
            sourceComponent: Component {
                PatternFileDialog {
                    onChosen: (file) => {
                        const path = decodeURIComponent(file.toString().replace(/^file:\/\//, ""))
                        root.panel.importFile(path)
                    }
                }
            }
        }
    }

    ExportFile3Dialog {
        id: exporter
        item: root.panel ? root.panel.output : undefined
        defaultFilename: root.panel ? root.panel.filename : ""
        isPresented: root.panel ? root.panel.saving : false
        onIsPresentedChanged: if (!isPresented && root.panel) root.panel.saving = false
        onCompletion: (location, error) => { if (root.panel) root.panel.exportFinished(nameOf(location), error) }
    }
}
