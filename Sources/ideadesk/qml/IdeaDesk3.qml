import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.IdeaDesk
import Quillmar.Desk

// The ideas sheet over the stage `studio` and its project desk `desk`: choose a phrase, get ideas from a
// direction, a request, a plug-in or a local agent, hear them against the original and keep one.
Rectangle {
    id: root
    objectName: "IdeaDesk3"
    property var studio: null
    property var desk: null
    readonly property QtObject model: studio && desk ? IdeaDeskViews.make(studio, desk, root) : null
    readonly property QtObject session: model ? model.session : null
    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }
    // Texts the model makes in the interface language: read again when the language switches.
    function words(value) { return (root.english, value) }
    readonly property bool hasIdeas: session ? session.ideas.length > 0 : false
    readonly property bool busy: session ? session.busy : false
    readonly property bool offered: model ? model.offered : false
    readonly property bool agentOn: studio ? studio.agentEnabled : false
    readonly property color ink: Skin.titleInk
    readonly property color secondary: Skin.muted
    // A close or a keep: the window's modal host writes it back like Escape.
    signal dismissed()

    implicitWidth: 640
    implicitHeight: 630
    color: Skin.panel

    function close() {
        if (model) model.dismiss()
        root.dismissed()
    }
    Component.onCompleted: if (model) model.loadSelection()
    Component.onDestruction: if (model) model.dismiss()

    // One line of a note change, selectable.
    component Line: TextEdit {
        readOnly: true
        selectByMouse: true
        font: Fonts.font("monospaced", "regular", 12)
        color: root.ink
        selectionColor: Skin.accent
    }

    component Caption: Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: root.secondary
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        // Header.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Symbol { name: "sparkles"; color: root.ink; size: 20 }
            Label {
                objectName: "ideas.title"
                text: root.t("AI 编曲", "AI Arrange")
                font.pixelSize: 20
                font.bold: true
                color: root.ink
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "ideas.close"
                text: root.t("关闭", "Close")
                onClicked: root.close()
            }
        }
        Caption {
            objectName: "ideas.scope"
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.model ? root.words(root.model.scopeLabel) : ""
        }
        Caption {
            objectName: "ideas.status"
            visible: text !== ""
            color: root.ink
            text: root.session ? root.session.status : ""
        }

        StudioLayers3 {
            id: layers
            Layout.fillWidth: true
            Layout.fillHeight: true
            key: root.hasIdeas
            kind: "panel"

            // ---- Setup ----
            Arrival3 {
                objectName: "ideas.setupColumn"
                width: layers.width
                height: layers.height
                shown: !root.hasIdeas
                visible: !root.hasIdeas
                ScrollView {
                    id: setupScroll
                    anchors.fill: parent
                    contentWidth: availableWidth
                    ColumnLayout {
                        // Clear of the scroll bar, which lies over the column's right edge.
                        width: parent.width - setupScroll.ScrollBar.vertical.width - 4
                        spacing: 10
                        RowLayout {
                            visible: root.offered
                            spacing: 6
                            Symbol { name: "lock.shield"; color: Skin.accent; size: 16 }
                            Label {
                                objectName: "ideas.waiting"
                                text: root.t("等待本机提案 · 5 分钟内有效", "Waiting for a local proposal · 5 minutes")
                                color: Skin.accent
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            enabled: !root.offered && !root.busy
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    text: root.t("选一段乐句", "Choose a phrase")
                                    font.pixelSize: 16
                                    font.bold: true
                                    color: root.ink
                                }
                                Item { Layout.fillWidth: true }
                                Pad {
                                    objectName: "ideas.preset"
                                    visible: root.model ? root.model.presetShown : false
                                    text: root.model ? root.words(root.model.presetTitle) : ""
                                    onClicked: root.model.applyPreset()
                                }
                            }
                            // Each label says its number (bars counted from 1); the steppers only nudge.
                            RowLayout {
                                spacing: 8
                                Label {
                                    objectName: "ideas.firstLabel"
                                    text: firstKeys.label
                                    color: root.ink
                                }
                                Stepper3 {
                                    id: firstKeys
                                    objectName: "ideas.first"
                                    label: root.t("起始小节", "Start at bar") + "   " + (value + 1)
                                    from: 0
                                    to: root.model ? root.model.total - 1 : 0
                                    value: root.model ? root.model.first : 0
                                    onMoved: (v) => root.model.first = v
                                }
                                Label {
                                    objectName: "ideas.countLabel"
                                    Layout.leftMargin: 8
                                    text: countKeys.label
                                    color: root.ink
                                }
                                Stepper3 {
                                    id: countKeys
                                    objectName: "ideas.count"
                                    label: root.t("小节数", "Bar count") + "   " + value
                                    from: 1
                                    to: root.model ? root.model.most : 1
                                    value: root.model ? root.model.count : 1
                                    onMoved: (v) => root.model.count = v
                                }
                            }
                            Caption {
                                objectName: "ideas.lockNote"
                                text: root.t("仅勾选轨内的完整音符可改。其余音轨、跨界延音、混音和速度已锁定。",
                                             "Only whole notes on checked tracks can change. Other tracks, crossing notes, mix and tempo stay locked.")
                            }
                            // The tracks: audio tracks are locked.
                            GridLayout {
                                id: grid
                                Layout.fillWidth: true
                                columns: Math.max(1, Math.floor(width / 164))
                                rowSpacing: 8
                                columnSpacing: 8
                                Repeater {
                                    model: root.model ? root.model.tracks : []
                                    delegate: StudioPress3 {
                                        required property var modelData
                                        required property int index
                                        objectName: "ideas.track." + index
                                        Layout.fillWidth: true
                                        Layout.minimumWidth: 156
                                        enabled: !modelData.audio
                                        implicitHeight: Math.max(32, contentItem.implicitHeight + 8)
                                        Accessible.role: Accessible.Button
                                        Accessible.name: modelData.name
                                        // A checked track shows in its symbol and the accent colour.
                                        text: modelData.name
                                        contentItem: RowLayout {
                                            spacing: 6
                                            Symbol {
                                                name: modelData.audio ? "lock.fill" : modelData.checked ? "checkmark.circle.fill" : "circle"
                                                color: modelData.checked ? Skin.accent : Skin.muted
                                                size: 14
                                            }
                                            Label {
                                                Layout.fillWidth: true
                                                text: modelData.name
                                                maximumLineCount: 2
                                                wrapMode: Text.WordWrap
                                                elide: Text.ElideRight
                                                color: modelData.checked ? Skin.accent : Skin.muted
                                            }
                                        }
                                        Accessible.description: root.words(modelData.value)
                                        onClicked: root.model.toggleTrack(modelData.id)
                                    }
                                }
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                implicitHeight: 1
                                color: Skin.muted
                                opacity: 0.4
                            }
                            // The direction, in the platform's own picker.
                            RowLayout {
                                spacing: 8
                                Label {
                                    objectName: "ideas.methodTitle"
                                    text: root.t("主要方向", "First idea")
                                    color: root.ink
                                }
                                ComboBox {
                                    id: method
                                    objectName: "ideas.method"
                                    Layout.preferredWidth: 220
                                    model: root.model ? [0, 1, 2, 3].map(i => root.words(root.model.directionTitle(i))) : []
                                    currentIndex: root.model ? root.model.method : 0
                                    Accessible.name: root.t("主要方向", "First idea")
                                    onActivated: (index) => root.model.method = index
                                }
                            }
                            TextField {
                                objectName: "ideas.prompt"
                                Layout.fillWidth: true
                                placeholderText: root.t("可选指令，例如让古筝留白", "Optional request, e.g. give the zheng more space")
                                text: root.model ? root.model.prompt : ""
                                onTextEdited: root.model.prompt = text
                            }
                            Switch3 {
                                objectName: "ideas.model"
                                visible: root.model ? root.model.modelAvailable : false
                                text: root.t("用设备端模型识别指令，仅处理输入的文字", "Use the on-device model for the request text only")
                                checked: root.model ? root.model.model : false
                                onToggled: root.model.model = checked
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                readonly property bool refused: root.model ? root.model.requestIssue !== "" : false
                                Symbol {
                                    visible: parent.refused
                                    name: "questionmark.circle"
                                    color: Skin.accent
                                    size: 14
                                }
                                Caption {
                                    objectName: "ideas.guidance"
                                    color: parent.refused ? Skin.accent : root.secondary
                                    text: root.model ? root.words(root.model.guidance) : ""
                                }
                                Pad {
                                    objectName: "ideas.clearPrompt"
                                    visible: parent.refused
                                    text: root.t("清空指令，使用所选方向", "Clear text and use the picker")
                                    onClicked: root.model.clearPrompt()
                                }
                            }
                            // As tall as the plug-in panel's content, however many steps its plug-ins list.
                            Item {
                                Layout.fillWidth: true
                                implicitHeight: plugins.implicitHeight
                                RegisteredView3 {
                                    id: plugins
                                    objectName: "ideas.plugins"
                                    width: parent.width
                                    height: implicitHeight
                                    name: "PluginPanel3"
                                    properties: ({ library: "", ready: root.model ? root.model.scopeIssue === "" : false,
                                                   preview: function(json) { root.model.runPlugin(json) } })
                                }
                            }
                            // The local agent: a disclosure, collapsed at first.
                            StudioPress3 {
                                id: agent
                                objectName: "ideas.agent"
                                property bool expanded: false
                                Layout.fillWidth: true
                                Accessible.role: Accessible.Button
                                Accessible.name: root.t("仅允许本机 Agent 提案", "Invite a local agent to propose edits")
                                onClicked: expanded = !expanded
                                contentItem: RowLayout {
                                    spacing: 6
                                    Symbol {
                                        name: "chevron.right"
                                        color: root.secondary
                                        size: 11
                                        rotation: agent.expanded ? 90 : 0
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: root.t("仅允许本机 Agent 提案", "Invite a local agent to propose edits")
                                        font.bold: true
                                        color: root.ink
                                    }
                                }
                            }
                            Caption {
                                objectName: "ideas.disclosure"
                                visible: agent.expanded
                                text: root.agentOn
                                      ? root.t("请先关闭工程菜单中的完整控制。", "Turn off full control in Project first.")
                                      : root.t("同一用户下的程序可读取选中音符与节拍并提交一份提案。无法播放、保存或应用。",
                                               "Any process under your user account can read selected notes and timing and submit one proposal. No playback, saving or applying.")
                            }
                            Pad {
                                objectName: "ideas.invite"
                                visible: agent.expanded
                                text: root.t("允许 5 分钟", "Allow for 5 minutes")
                                enabled: !root.agentOn && root.model !== null && root.model.scopeIssue === ""
                                onClicked: root.model.invite()
                            }
                        }
                    }
                }
            }

            // ---- Review ----
            Arrival3 {
                objectName: "ideas.reviewColumn"
                width: layers.width
                height: layers.height
                shown: root.hasIdeas
                visible: root.hasIdeas
                ColumnLayout {
                    id: review
                    anchors.fill: parent
                    spacing: 10
                    readonly property var clip: root.session ? root.session.current : ({})
                    readonly property bool hasClip: clip !== undefined && clip.seconds !== undefined
                    readonly property bool blocked: hasClip && clip.blocked !== undefined && clip.blocked !== null
                    readonly property var take: root.session ? root.session.candidate : ({})
                    readonly property bool hasTake: take !== undefined && take.id !== undefined
                    readonly property bool listening: root.session ? root.session.listening : false
                    Caption {
                        objectName: "ideas.origin"
                        text: root.session ? root.words(root.session.origin) : ""
                    }
                    // A positioner, not a layout: its takes come and go with the session.
                    Row {
                        spacing: 6
                        Repeater {
                            model: root.session ? root.session.ideas.length + 1 : 0
                            delegate: Pad {
                                required property int index
                                objectName: "ideas.take." + index
                                h: 31
                                enabled: !root.busy
                                on: root.session ? root.session.selected === index : false
                                text: index === 0 ? root.t("原稿", "Original") : ["A", "B", "A + B"][index - 1] || String(index)
                                onClicked: root.session.selectTake(index)
                            }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        visible: review.hasClip
                        Label {
                            id: figures
                            objectName: "ideas.figures"
                            font: Fonts.font("monospaced", "regular", 14)
                            color: root.ink
                            text: review.hasClip && root.model
                                  ? root.model.figuresText(review.clip.seconds, review.clip.lufs, review.clip.peak, review.clip.gain) : ""
                        }
                        RowLayout {
                            enabled: !review.blocked
                            spacing: 8
                            Pad {
                                objectName: "ideas.listen"
                                on: review.listening
                                text: review.listening ? root.t("停止", "Stop") : root.t("完整试听", "Listen in full")
                                onClicked: review.listening ? root.session.stopTake()
                                                            : root.session.playTake(root.desk ? root.desk.device : "", false)
                            }
                            Pad {
                                objectName: "ideas.export"
                                text: root.t("导出试听 WAV", "Export WAV")
                                onClicked: root.model.exportTake()
                            }
                        }
                        // The comparison: the marker stays inside the phrase.
                        ColumnLayout {
                            objectName: "ideas.comparison"
                            Layout.fillWidth: true
                            spacing: 6
                            visible: !review.blocked
                            enabled: !review.listening
                            RowLayout {
                                spacing: 8
                                Label {
                                    objectName: "ideas.compareLabel"
                                    color: root.ink
                                    text: compareKeys.label
                                }
                                Stepper3 {
                                    id: compareKeys
                                    objectName: "ideas.compare"
                                    label: root.t("对比小节", "Compare at bar") + "  " + (value + 1)
                                    from: root.model ? root.model.first : 0
                                    to: root.model ? Math.max(root.model.first, root.model.first + root.model.count - 1) : 0
                                    value: root.session ? root.session.compareBar : 0
                                    onMoved: (v) => root.session.compareBar = v
                                }
                                Pad {
                                    objectName: "ideas.compareListen"
                                    text: root.t("从此小节试听", "Listen from this bar")
                                    onClicked: root.session.playTake(root.desk ? root.desk.device : "", true)
                                }
                            }
                            Caption {
                                objectName: "ideas.compareNote"
                                text: root.t("切换版本会保留对比小节。对比不计完整试听。试听匹配响度，导出保留原电平。",
                                             "The marker stays when you switch takes. Comparisons do not count as a full listen. Monitoring is level matched. WAVs keep original levels.")
                            }
                        }
                        Pad {
                            objectName: "ideas.confirmHeard"
                            visible: review.hasTake && root.session !== null
                                     && root.session.exported.indexOf(review.take.id) >= 0
                                     && root.session.heard.indexOf(review.take.id) < 0
                            text: root.t("我已在外部听完这份 WAV", "I listened to this WAV externally")
                            onClicked: root.session.confirmHeard()
                        }
                    }
                    Label {
                        objectName: "ideas.conflict"
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        font.pixelSize: 12
                        color: root.ink
                        visible: root.model ? root.model.conflict : false
                        text: root.t("两份提案有冲突或超出合并上限，可单独试听。",
                                     "These ideas conflict or exceed the combined limit. Audition each separately.")
                    }
                    // The change summary.
                    Label {
                        objectName: "ideas.original"
                        visible: !review.hasTake
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        color: root.ink
                        text: root.t("原稿保留全部音符、效果器和混响。", "The original keeps all notes, effects and reverb.")
                    }
                    Label {
                        objectName: "ideas.changeHeader"
                        visible: review.hasTake
                        font.pixelSize: 16
                        font.bold: true
                        color: root.ink
                        text: root.model ? root.words(root.model.changeHeader) : ""
                    }
                    Caption {
                        objectName: "ideas.legend"
                        visible: review.hasTake
                        text: root.t("音高 · 起拍 · 时值 · 力度 · 技法 · 延迟 · 弯音",
                                     "Pitch · beat · length · velocity · style · lag · bend")
                    }
                    ListView {
                        id: changeList
                        objectName: "ideas.changes"
                        visible: review.hasTake
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: 60
                        clip: true
                        spacing: 10
                        model: root.model && review.hasTake ? root.model.changes : []
                        ScrollBar.vertical: ScrollBar {}
                        delegate: Column {
                            required property var modelData
                            required property int index
                            objectName: "ideas.change." + index
                            width: ListView.view ? ListView.view.width : 0
                            spacing: 3
                            Line {
                                objectName: "ideas.change.track"
                                text: parent.modelData.track
                                font: Fonts.font("monospaced", "bold", 13)
                            }
                            Line {
                                objectName: "ideas.change.before"
                                visible: text !== ""
                                text: parent.modelData.before
                                color: root.secondary
                            }
                            Line {
                                objectName: "ideas.change.after"
                                visible: text !== ""
                                text: parent.modelData.after
                            }
                            Rectangle {
                                width: parent.width
                                height: 1
                                color: Skin.muted
                                opacity: 0.4
                            }
                        }
                    }
                    Item {
                        visible: !review.hasTake
                        Layout.fillHeight: true
                    }
                }
            }
        }

        // The controls row: the first case that applies.
        RowLayout {
            id: controls
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "ideas.revoke"
                visible: root.offered
                text: root.t("撤回授权", "Revoke access")
                onClicked: root.model.revoke()
            }
            BusyIndicator {
                visible: !root.offered && root.busy
                running: visible
                implicitWidth: 24
                implicitHeight: 24
            }
            Pad {
                objectName: "ideas.cancel"
                visible: !root.offered && root.busy
                text: root.t("取消", "Cancel")
                onClicked: root.model.discard()
            }
            Pad {
                objectName: "ideas.discard"
                visible: !root.offered && !root.busy && root.hasIdeas
                text: root.t("全部放弃", "Discard all")
                onClicked: root.model.discard()
            }
            Pad {
                objectName: "ideas.keep"
                visible: !root.offered && !root.busy && root.hasIdeas && root.session.candidate.id !== undefined
                enabled: root.session ? root.session.canKeep : false
                text: root.t("采纳此版", "Keep this take")
                onClicked: if (root.model.keep()) root.close()
            }
            Caption {
                objectName: "ideas.scopeIssue"
                Layout.fillWidth: false
                visible: !root.offered && !root.busy && !root.hasIdeas && text !== ""
                text: root.model ? root.words(root.model.scopeIssue) : ""
            }
            Pad {
                objectName: "ideas.prepare"
                visible: !root.offered && !root.busy && !root.hasIdeas && root.model !== null && root.model.scopeIssue === ""
                enabled: root.model ? root.model.requestIssue === "" : false
                text: root.t("生成试听方案", "Prepare alternatives")
                onClicked: root.model.prepare()
            }
        }
    }

    // Another take, or the session turning busy or idle: the figures, the changes and the controls settle in.
    Motion3Number { id: figuresChange; target: figures; property: "opacity"; from: 0.4; to: 1; kind: "selection" }
    Motion3Number { id: changesChange; target: changeList; property: "opacity"; from: 0.4; to: 1; kind: "selection" }
    Motion3Number { id: controlsChange; target: controls; property: "opacity"; from: 0.4; to: 1; kind: "selection" }
    Connections {
        target: root.session
        function onSelectedChanged() { figuresChange.restart(); changesChange.restart() }
        function onBusyChanged() { controlsChange.restart() }
    }
    Connections {
        target: root.model
        function onChanged() { if (root.model.saving && !exporter.isPresented) exporter.isPresented = true }
    }
    // The program's one save dialog; it writes the take's WAV itself.
    ExportFile3Dialog {
        id: exporter
        item: root.model ? root.model.output : undefined
        defaultFilename: root.model ? root.model.exportName : ""
        // The dialog clears its own flag when it closes, so it is raised from the model, never bound.
        onIsPresentedChanged: if (!isPresented && root.model) root.model.saving = false
        onCancellation: if (root.model) root.model.exportFinished(false)
        onCompletion: (location, error) => { if (root.model) root.model.exportFinished(error === "" && location.toString() !== "") }
    }
}
