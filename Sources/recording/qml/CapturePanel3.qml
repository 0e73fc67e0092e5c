import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Recording
import Quillmar.Phrase

// The recording sheet over the project desk `desk`: MIDI keyboard takes, audio takes with meters, the take
// list and the single "Add to project". A host may hand a ready `panel` (a CapturePanel3) instead.
Rectangle {
    id: sheet
    objectName: "CapturePanel3"
    property QtObject desk: null
    property QtObject panel: desk ? RecordingViews.capture(desk, sheet) : null
    // The window's view, whose `phase` (0 active, 1 inactive, 2 background) is the shell's scene phase.
    property var view: null
    // The studio's quit guard, handed on to the routing sheet.
    property QtObject audioTermination3: null
    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }
    // Asked to close: the host removes the sheet.
    signal dismissed()
    // While false the host's own dismissal (Escape on the sheet) does nothing; Cancel still asks. An open
    // routing sheet that is busy or holds takes holds the whole sheet too.
    readonly property bool routingShown: panel ? panel.routing : false
    readonly property bool routingDismissible: !routingShown || !routingSheet.item
                                               || routingSheet.item.item === null
                                               || routingSheet.item.item.dismissible !== false
    readonly property bool canDismiss: (panel ? panel.canDismiss : true) && routingDismissible

    // The routing sheet takes the embedded workspace's own width.
    implicitWidth: routingShown ? 880 : 550
    implicitHeight: 575
    width: Math.min(Math.max(implicitWidth, 0), routingShown ? 880 : 660)
    color: Skin.skin === "classic" ? Qt.rgba(23 / 255, 23 / 255, 23 / 255, 1) : Skin.panel
    readonly property color secondary: Skin.isLight ? "#6b6b70" : "#a8a8ad"
    readonly property color statusInk: Skin.isLight ? Qt.rgba(20 / 255, 105 / 255, 76 / 255, 1)
                                                    : Qt.rgba(116 / 255, 214 / 255, 191 / 255, 1)

    Component.onCompleted: if (panel) panel.appear()
    Component.onDestruction: if (panel) panel.disappear()
    Connections {
        target: sheet.panel
        function onDismissRequested() { sheet.dismissed() }
    }
    // Only changes of the phase act; the first show is not one.
    Connections {
        target: sheet.view
        ignoreUnknownSignals: true
        function onPhaseChanged() { if (sheet.panel && sheet.view) sheet.panel.setPhase(sheet.view.phase) }
    }
    // Escape over the routing sheet closes only that sheet, and only while nothing there would be lost.
    Keys.onEscapePressed: {
        if (!panel) return
        if (routingShown) {
            if (routingDismissible) panel.routing = false
        } else {
            panel.requestDismiss()
        }
    }
    focus: true

    // The record button face shared by both pages.
    component RecordButton: StudioPress3 {
        id: button
        property bool recording: false
        Layout.fillWidth: true
        implicitHeight: 40
        opacity: enabled ? 1 : 0.45
        objectName: "capture.record"
        contentItem: Rectangle {
            radius: Skin.radius
            implicitHeight: 40
            color: button.recording ? Qt.rgba(153 / 255, 63 / 255, 56 / 255, 1)
                                    : (Skin.isLight ? Skin.accent : Qt.rgba(35 / 255, 104 / 255, 88 / 255, 1))
            Row {
                anchors.centerIn: parent
                spacing: 8
                Symbol {
                    name: button.recording ? "stop.fill" : "record.circle"
                    color: "white"
                    size: 17
                }
                Label {
                    text: button.recording ? sheet.t("停止", "Stop") : sheet.t("开始录制", "Start recording")
                    color: "white"
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    component Caption: Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: sheet.secondary
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 12
        visible: sheet.panel !== null

        // The page picker.
        RowLayout {
            Layout.fillWidth: true
            enabled: sheet.panel && !sheet.panel.engaged && !sheet.panel.phraseBusy
            Label { text: sheet.t("录制类型", "Source"); color: sheet.secondary }
            Repeater {
                model: [
                    { title: "MIDI", page: 0, shown: true },
                    { title: sheet.t("音频", "Audio"), page: 1, shown: true },
                    { title: sheet.t("四小节跟录", "4-bar take"), page: 2, shown: sheet.panel && sheet.panel.phraseOffered }
                ]
                delegate: Pad {
                    required property var modelData
                    visible: modelData.shown
                    objectName: "capture.page." + modelData.page
                    text: modelData.title
                    on: sheet.panel && sheet.panel.page === modelData.page
                    h: 28
                    onClicked: sheet.panel.page = modelData.page
                }
            }
        }

        // The header and its start line.
        PanelHeader3 {
            objectName: "capture.header"
            Layout.fillWidth: true
            visible: sheet.panel && sheet.panel.page !== 2
            icon: "record.circle"
            title: sheet.t("录音室", "Recording")
            detail: sheet.panel ? sheet.panel.startLine : ""
        }

        // The "4-bar take" page: the phrase recorder over this panel's desk and selection.
        Loader {
            objectName: "capture.phrase"
            active: sheet.panel && sheet.panel.page === 2 && sheet.panel.phraseOffered
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: PhrasePanel3 {
                panel: sheet.panel.phrase()
                color: "transparent"
            }
        }

        ScrollView {
            id: scroll
            objectName: "capture.scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: sheet.panel && sheet.panel.page !== 2
            clip: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            // The bar stands at the sheet's inset; the column ends a gap short of it, so the buttons at
            // its right never sit under the bar or against it.
            rightPadding: ScrollBar.vertical.width + 12
            contentWidth: availableWidth

            ColumnLayout {
                width: scroll.availableWidth - 6
                x: 3
                spacing: 14

                // The track picker.
                RowLayout {
                    Layout.fillWidth: true
                    visible: sheet.panel && (sheet.panel.page === 0 || sheet.panel.through)
                    enabled: sheet.panel && !sheet.panel.engaged && !sheet.panel.midiActive
                    Label {
                        text: sheet.panel && sheet.panel.page === 0 ? sheet.t("录入轨道", "Record to")
                                                                   : sheet.t("参考轨道", "Reference track")
                        color: Skin.titleInk
                    }
                    ComboBox {
                        objectName: "capture.track"
                        Layout.fillWidth: true
                        model: sheet.panel ? sheet.panel.trackNames : []
                        currentIndex: sheet.panel ? sheet.panel.trackIndex : 0
                        onActivated: (index) => sheet.panel.trackIndex = index
                    }
                }

                StudioLayers3 {
                    Layout.fillWidth: true
                    implicitHeight: pages.implicitHeight
                    key: sheet.panel ? sheet.panel.page : 0
                    kind: "panel"
                    ColumnLayout {
                        id: pages
                        width: scroll.availableWidth - 6
                        spacing: 14

                        // ---- MIDI keyboard ----
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 14
                            visible: sheet.panel && sheet.panel.page === 0
                            RowLayout {
                                Layout.fillWidth: true
                                enabled: sheet.panel && !sheet.panel.midiActive
                                Label { text: sheet.t("MIDI 输入", "MIDI input"); color: Skin.titleInk }
                                ComboBox {
                                    objectName: "capture.port"
                                    Layout.fillWidth: true
                                    textRole: "title"
                                    valueRole: "id"
                                    model: sheet.panel ? [{ id: 0, title: sheet.t("选择端口", "Choose a port") }].concat(sheet.panel.midiPorts) : []
                                    currentIndex: Math.max(0, indexOfValue(sheet.panel ? sheet.panel.source : 0))
                                    onActivated: sheet.panel.source = currentValue
                                }
                                Pad {
                                    text: sheet.t("刷新", "Refresh"); symbol: "arrow.clockwise"; h: 28
                                    onClicked: sheet.panel.keyboard.scan()
                                }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                ComboBox {
                                    objectName: "capture.channel"
                                    enabled: sheet.panel && !sheet.panel.midiActive
                                    model: [sheet.t("全部通道", "All channels")].concat(
                                               Array.from({ length: 16 }, (v, i) => "CH " + (i + 1)))
                                    currentIndex: sheet.panel ? sheet.panel.midiChannel : 0
                                    onActivated: (index) => sheet.panel.midiChannel = index
                                }
                                Pad {
                                    text: sheet.t("全部音符停止", "All notes off"); h: 28
                                    enabled: sheet.panel && sheet.panel.keyboard.connected
                                    onClicked: sheet.panel.allNotesOff()
                                }
                                Item { Layout.fillWidth: true }
                                Pad {
                                    objectName: "capture.connect"
                                    symbol: "cable.connector"
                                    h: 28
                                    enabled: sheet.panel && (sheet.panel.midiActive
                                             || (!sheet.panel.voiceFocused && sheet.panel.source !== 0 && !sheet.panel.engaged))
                                    text: !sheet.panel ? "" : sheet.panel.keyboard.connected ? sheet.t("断开", "Disconnect")
                                          : sheet.panel.keyboard.connecting ? sheet.t("连接中…", "Connecting…")
                                          : sheet.t("连接", "Connect")
                                    onClicked: sheet.panel.connectMidi()
                                }
                            }
                            Switch3 {
                                objectName: "capture.keyboardMonitor"
                                text: sheet.t("监听内置音色", "Monitor built-in sounds")
                                checked: sheet.panel ? sheet.panel.keyboard.monitor : false
                                onToggled: { sheet.panel.keyboard.monitor = checked; sheet.panel.keyboard.listen() }
                            }
                            Rectangle {
                                Layout.fillWidth: true
                                radius: Skin.radius
                                color: Skin.isLight ? Skin.surface : Qt.rgba(0, 0, 0, 0.4)
                                implicitHeight: statusColumn.implicitHeight + 28
                                ColumnLayout {
                                    id: statusColumn
                                    anchors.fill: parent
                                    anchors.margins: 14
                                    spacing: 9
                                    RowLayout {
                                        Rectangle {
                                            width: 8; height: 8; radius: 4
                                            color: sheet.panel && sheet.panel.keyboard.connected ? "#34c759" : sheet.secondary
                                        }
                                        Label { objectName: "capture.midiStatus"; text: sheet.panel ? sheet.panel.midiStatus : ""; color: sheet.statusInk }
                                        Item { Layout.fillWidth: true }
                                        Label {
                                            visible: sheet.panel && sheet.panel.keyboard.pedal
                                            text: sheet.t("延音", "Pedal"); color: sheet.secondary
                                        }
                                    }
                                    Label {
                                        objectName: "capture.midiReadout"
                                        text: sheet.panel ? sheet.panel.midiReadout : ""
                                        font.family: "monospace"
                                        color: Skin.titleInk
                                    }
                                }
                            }
                            Label {
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                                font.pixelSize: 12
                                color: Skin.accent
                                visible: sheet.panel && sheet.panel.voiceFocused
                                text: sheet.t("请选择乐器轨道录入音符。", "Select an instrument track to record notes.")
                            }
                            Caption {
                                text: sheet.t("录制音符、力度、CC64 延音、CC11 表情和弯音。重复录制会叠加到所选轨道，超出乐器音域的键会跳过。",
                                              "Records notes, velocity, sustain (CC64), expression (CC11) and pitch bend. New takes overdub the selected track. Out-of-range notes are skipped.")
                            }
                            RecordButton {
                                objectName: "capture.recordMidi"
                                recording: sheet.panel && sheet.panel.keyboard.running
                                enabled: sheet.panel && sheet.panel.mayRecordMidi
                                onClicked: sheet.panel.recordMidi()
                            }
                        }

                        // ---- Audio ----
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 14
                            visible: sheet.panel && sheet.panel.page === 1
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 12
                                enabled: sheet.panel && !sheet.panel.recorder.busy
                                RowLayout {
                                    visible: sheet.panel && sheet.panel.hasDesk
                                    Pad {
                                        objectName: "capture.routing"
                                        text: sheet.t("音频路由", "Audio routing")
                                        symbol: "point.3.connected.trianglepath.dotted"
                                        h: 30
                                        enabled: sheet.panel && !sheet.panel.changed
                                        onClicked: sheet.panel.openRouting()
                                    }
                                    Caption {
                                        text: sheet.panel && sheet.panel.changed ? sheet.t("请先处理本次录音。", "Finish this take first.")
                                                                                : sheet.t("为声卡和应用声音接线。", "Route interface and app audio.")
                                    }
                                }
                                RowLayout {
                                    Label { text: sheet.t("录音来源", "Setup"); color: Skin.titleInk }
                                    Repeater {
                                        model: [sheet.t("麦克风", "Mic"), sheet.t("吉他", "Guitar"), sheet.t("多输入", "Multi-in")]
                                        delegate: Pad {
                                            required property string modelData
                                            required property int index
                                            objectName: "capture.setup." + index
                                            text: modelData
                                            h: 28
                                            on: sheet.panel && sheet.panel.setup === index
                                            onClicked: sheet.panel.setup = index
                                        }
                                    }
                                }
                                Caption {
                                    text: !sheet.panel ? "" : [
                                        sheet.t("枪式麦克风可接声卡或 USB。选择麦克风所在的单声道，转谱时请单独演奏旋律。",
                                                "Connect a shotgun mic via USB or an interface. Pick its mono input and play one melody for transcription."),
                                        sheet.t("吉他 → 硬件效果器 → 声卡。选择连接的单声道。录音保留硬件效果。",
                                                "Guitar → pedals → interface. Pick the connected mono input. The take includes your hardware effects."),
                                        sheet.t("适用于多支麦克风或立体声效果器输出。", "Use multiple microphones or stereo pedal outputs.")
                                    ][sheet.panel.setup]
                                }
                                RowLayout {
                                    Layout.fillWidth: true
                                    Label { text: sheet.t("输入", "Input"); color: Skin.titleInk }
                                    ComboBox {
                                        objectName: "capture.input"
                                        Layout.fillWidth: true
                                        textRole: "title"
                                        valueRole: "id"
                                        model: sheet.panel ? sheet.panel.inputChoices : []
                                        currentIndex: Math.max(0, indexOfValue(sheet.panel ? sheet.panel.input : ""))
                                        onActivated: sheet.panel.input = currentValue
                                    }
                                    Pad {
                                        text: sheet.t("刷新", "Refresh"); symbol: "arrow.clockwise"; h: 28
                                        onClicked: sheet.panel.refreshInputs()
                                    }
                                }
                                Caption { visible: text !== ""; text: sheet.panel ? sheet.panel.deviceLine : "" }

                                // The channel picker.
                                Label {
                                    visible: sheet.panel && sheet.panel.inputCount === 0
                                    Layout.fillWidth: true
                                    wrapMode: Text.WordWrap
                                    color: Skin.accent
                                    text: sheet.t("请重新连接所选声卡并刷新，或选择其他输入。",
                                                  "Reconnect the interface and refresh, or select another input.")
                                }
                                RowLayout {
                                    visible: sheet.panel && sheet.panel.inputCount > 0 && sheet.panel.setup === 2
                                    Label { text: sheet.t("录制通道", "Recording channels"); color: Skin.titleInk }
                                    Pad {
                                        text: sheet.t("独立单声道", "Separate mono"); h: 28
                                        on: sheet.panel && !sheet.panel.stereo
                                        onClicked: sheet.panel.stereo = false
                                    }
                                    Pad {
                                        objectName: "capture.stereo"
                                        text: sheet.t("立体声对", "Stereo pair"); h: 28
                                        enabled: sheet.panel && sheet.panel.inputCount >= 2
                                        on: sheet.panel && sheet.panel.stereo
                                        onClicked: sheet.panel.stereo = true
                                    }
                                }
                                Flow {
                                    Layout.fillWidth: true
                                    visible: sheet.panel && sheet.panel.inputCount > 0
                                    spacing: 6
                                    Repeater {
                                        model: sheet.panel ? sheet.panel.channelButtons : []
                                        delegate: Pad {
                                            required property var modelData
                                            objectName: "capture.in." + modelData.channel
                                            width: sheet.panel.stereo ? 96 : 62
                                            text: modelData.title
                                            on: modelData.on
                                            h: 30
                                            onClicked: sheet.panel.stereo ? sheet.panel.pickPair(modelData.channel)
                                                                          : sheet.panel.pickChannel(modelData.channel)
                                        }
                                    }
                                }
                                Caption {
                                    visible: sheet.panel && sheet.panel.inputCount > 0 && sheet.panel.setup === 2
                                    text: sheet.panel && sheet.panel.stereo
                                          ? sheet.t("左右声道合录为一条立体声轨。", "Capture left and right on one stereo track.")
                                          : sheet.t("每个选中的输入独立成轨。", "Record each selected input to its own track.")
                                }
                                Label {
                                    visible: text !== ""
                                    Layout.fillWidth: true
                                    wrapMode: Text.WordWrap
                                    font.pixelSize: 12
                                    color: Skin.accent
                                    text: sheet.panel ? sheet.panel.channelLabels : ""
                                }
                                Label {
                                    visible: sheet.panel && sheet.panel.loopback
                                    Layout.fillWidth: true
                                    wrapMode: Text.WordWrap
                                    font.pixelSize: 12
                                    color: Skin.accent
                                    text: sheet.t("回环通道可能录入电脑声音。请检查信号来源，避免重复监听。",
                                                  "Loopback can include system audio. Check the source and avoid monitoring it twice.")
                                }
                                Switch3 {
                                    objectName: "capture.monitor"
                                    text: sheet.t("耳机监听", "Headphone monitoring")
                                    checked: sheet.panel ? sheet.panel.monitor : false
                                    onToggled: sheet.panel.monitor = checked
                                }
                                Switch3 {
                                    objectName: "capture.through"
                                    text: sheet.t("使用参考轨道的效果器蓝图", "Copy the reference track’s pedal graph")
                                    checked: sheet.panel ? sheet.panel.through : false
                                    onToggled: sheet.panel.through = checked
                                }
                                Label {
                                    Layout.fillWidth: true
                                    wrapMode: Text.WordWrap
                                    font.pixelSize: 12
                                    color: sheet.panel && sheet.panel.monitor ? Skin.accent : sheet.secondary
                                    text: sheet.panel && sheet.panel.monitor
                                          ? sheet.t("请戴耳机并关闭声卡直通监听。软件监听为单声道，软件效果不会写入录音。",
                                                    "Use headphones and turn off direct monitoring. Software monitoring is mono. The WAV excludes software effects.")
                                          : sheet.t("保留输入原声，软件效果可在录制后编辑。",
                                                    "The WAV keeps the incoming signal. You can edit software effects later.")
                                }
                            }

                            // The meter panel.
                            Rectangle {
                                Layout.fillWidth: true
                                radius: Skin.radius
                                color: Skin.isLight ? Skin.surface : Qt.rgba(0, 0, 0, 0.4)
                                implicitHeight: meters.implicitHeight + 28
                                ColumnLayout {
                                    id: meters
                                    anchors.fill: parent
                                    anchors.margins: 14
                                    spacing: 9
                                    Label {
                                        objectName: "capture.recorderStatus"
                                        Layout.fillWidth: true
                                        wrapMode: Text.WordWrap
                                        text: sheet.panel ? sheet.panel.recorderStatus : ""
                                        color: sheet.statusInk
                                    }
                                    Repeater {
                                        model: sheet.panel ? sheet.panel.meterRows : []
                                        delegate: RowLayout {
                                            required property var modelData
                                            Layout.fillWidth: true
                                            Label { text: modelData.title; font.pixelSize: 12; color: Skin.titleInk }
                                            Rectangle {
                                                Layout.fillWidth: true
                                                height: 6
                                                radius: 3
                                                color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
                                                Rectangle {
                                                    height: parent.height
                                                    radius: 3
                                                    width: parent.width * modelData.bar
                                                    color: modelData.hot ? "#ff3b30" : sheet.statusInk
                                                }
                                            }
                                            Label {
                                                visible: modelData.peak !== undefined
                                                text: modelData.peak || ""
                                                font.pixelSize: 12
                                                font.family: "monospace"
                                                color: modelData.peakHot ? "#ff3b30" : Skin.titleInk
                                            }
                                        }
                                    }
                                    Label {
                                        objectName: "capture.meterWarning"
                                        visible: text !== ""
                                        Layout.fillWidth: true
                                        wrapMode: Text.WordWrap
                                        font.pixelSize: 12
                                        color: Skin.accent
                                        text: sheet.panel ? sheet.panel.meterWarning : ""
                                    }
                                    Label {
                                        objectName: "capture.meterLine"
                                        text: sheet.panel ? sheet.panel.meterLine : ""
                                        font.pixelSize: 12
                                        font.family: "monospace"
                                        color: sheet.secondary
                                    }
                                }
                            }
                            Label {
                                visible: sheet.panel && !sheet.panel.recorder.busy && sheet.panel.blocked !== ""
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                                font.pixelSize: 12
                                color: Skin.accent
                                text: sheet.panel ? sheet.panel.blocked : ""
                            }
                            RecordButton {
                                objectName: "capture.recordAudio"
                                recording: sheet.panel && sheet.panel.recorder.busy
                                enabled: sheet.panel && sheet.panel.mayRecordAudio
                                onClicked: sheet.panel.recordAudio()
                            }
                        }
                    }
                }

                // The take list.
                ColumnLayout {
                    id: takeList
                    objectName: "capture.takes"
                    Layout.fillWidth: true
                    spacing: 7
                    visible: sheet.panel && sheet.panel.takeButtons.length > 0
                    enabled: sheet.panel && !sheet.panel.engaged
                    opacity: visible ? 1 : 0
                    Behavior on opacity { Motion3Number { kind: "panel" } }
                    Caption {
                        text: sheet.t("录音版本 · 仅选中的版本发声，其余分轨静音保留",
                                      "Takes · Only the selected take plays. Other takes remain muted.")
                    }
                    Repeater {
                        model: sheet.panel ? sheet.panel.takeButtons : []
                        delegate: Pad {
                            required property var modelData
                            required property int index
                            objectName: "capture.take." + index
                            Layout.fillWidth: true
                            text: modelData.title
                            symbol: modelData.on ? "speaker.wave.2" : "speaker.slash"
                            on: modelData.on
                            onClicked: sheet.panel.use(index)
                        }
                    }
                    Repeater {
                        model: sheet.panel ? sheet.panel.takeRows : []
                        delegate: RowLayout {
                            required property var modelData
                            required property int index
                            Pad {
                                objectName: "capture.audition." + index
                                h: 30
                                text: modelData.playing ? sheet.t("停止试听", "Stop") : sheet.t("试听原声", "Play WAV")
                                symbol: modelData.playing ? "stop.fill" : "play.fill"
                                on: modelData.playing
                                onClicked: sheet.panel.auditionRow(index)
                            }
                            Label { text: modelData.name; font.pixelSize: 12; color: Skin.titleInk }
                        }
                    }
                    Caption {
                        visible: sheet.panel && sheet.panel.hasDesk && sheet.panel.takeRows.length > 0
                        text: sheet.t("写入工程后，在「波形」中选择「转谱」可提取单音旋律，保留原录音。",
                                      "Add to project, then choose Audio → Transcribe for a single melody. The original take stays in the project.")
                    }
                }
            }
        }

        Label {
            objectName: "capture.problem"
            visible: text !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: Skin.accent
            text: sheet.panel ? sheet.panel.problem : ""
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Skin.outline }
        RowLayout {
            Layout.fillWidth: true
            visible: sheet.panel && sheet.panel.page !== 2
            Pad {
                objectName: "capture.cancel"
                text: sheet.t("取消", "Cancel")
                enabled: sheet.panel && !sheet.panel.engaged
                onClicked: sheet.panel.cancel()
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "capture.add"
                text: sheet.t("写入工程", "Add to project")
                symbol: "checkmark"
                on: true
                enabled: sheet.panel && !sheet.panel.engaged && sheet.panel.changed
                onClicked: sheet.panel.add()
            }
        }
    }

    // The routing workspace over the project, from the companion's views; accepting it also closes
    // this panel.
    Rectangle {
        anchors.fill: parent
        visible: sheet.panel && sheet.panel.routing
        color: sheet.color
        clip: true
        Loader {
            id: routingSheet
            anchors.fill: parent
            active: parent.visible
            sourceComponent: RegisteredView3 {
                objectName: "EmbeddedAudio3"
                name: "EmbeddedAudio3"
                properties: ({
                    desk: sheet.desk,
                    audioTermination3: sheet.audioTermination3,
                    accept: function() { sheet.dismissed() },
                    close: function() { if (sheet.panel) sheet.panel.routing = false }
                })
            }
        }
    }

    // "Discard these takes?"
    Rectangle {
        objectName: "capture.discard"
        anchors.fill: parent
        visible: sheet.panel && sheet.panel.leave
        color: Qt.rgba(0, 0, 0, 0.45)
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: 320
            height: dialog.implicitHeight + 36
            radius: Skin.radius
            color: Skin.panel
            border.color: Skin.outline
            ColumnLayout {
                id: dialog
                anchors.fill: parent
                anchors.margins: 18
                spacing: 14
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: sheet.t("放弃本次录制的内容？", "Discard these takes?")
                    font.bold: true
                    font.pixelSize: 17
                    color: Skin.titleInk
                }
                RowLayout {
                    Pad {
                        objectName: "capture.keep"
                        text: sheet.t("继续编辑", "Keep editing")
                        onClicked: sheet.panel.leave = false
                    }
                    Item { Layout.fillWidth: true }
                    Pad {
                        objectName: "capture.discardConfirm"
                        text: sheet.t("放弃录音", "Discard recording")
                        on: true
                        onClicked: sheet.panel.discard()
                    }
                }
            }
        }
    }
}
