import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Phrase

// The phrase recorder over the project desk `desk`: one count-in bar, four bars over the project's own
// backing, a review with the full mix, and the insertion as a new track. A host may hand a ready `panel`
// (a PhrasePanel3) instead, and reads `busy` to keep its page picker and dismissal disabled.
Rectangle {
    id: root
    objectName: "PhrasePanel3"
    property QtObject desk: null
    property QtObject panel: desk ? PhraseViews.panel(desk, root) : null
    readonly property bool busy: panel ? panel.busy : false
    readonly property QtObject session: panel ? panel.session : null
    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return english ? en : zh }
    // Asked to close: the host removes the panel.
    signal dismissed()

    implicitWidth: 520
    implicitHeight: 480
    color: Skin.skin === "classic" ? Qt.rgba(23 / 255, 23 / 255, 23 / 255, 1) : Skin.panel
    readonly property color secondary: Skin.isLight ? "#6b6b70" : "#a8a8ad"
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    // Texts the panel makes in the interface language: read again when the language switches.
    function words(value) { return (root.english, value) }

    Component.onCompleted: if (panel) panel.appear()
    Component.onDestruction: if (panel) panel.disappear()
    Connections {
        target: root.panel
        function onDismissRequested() { root.dismissed() }
    }
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (!root.panel) return
            const s = Qt.application.state
            root.panel.setPhase(s === Qt.ApplicationActive ? 0 : s === Qt.ApplicationInactive ? 1 : 2)
        }
    }

    component Caption: Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: root.secondary
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        // The refusal: no four bars to record.
        ColumnLayout {
            visible: root.panel && root.panel.view === "refusal"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Item { Layout.fillHeight: true }
            Label {
                objectName: "phrase.refusal"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: Skin.titleInk
                text: root.panel ? root.words(root.panel.refusal) : ""
            }
            Item { Layout.fillHeight: true }
        }

        // The live take.
        ColumnLayout {
            objectName: "phrase.live"
            visible: root.panel && root.panel.view === "live"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "phrase.status"
                    text: root.panel ? root.words(root.panel.status) : ""
                    font.bold: true
                    font.pixelSize: 16
                    color: root.panel && root.panel.counting ? Skin.accent : root.ink
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "phrase.count"
                    text: root.panel ? root.words(root.panel.noteCount) : ""
                    font.bold: true
                    font.pixelSize: 16
                    color: root.ink
                }
            }
            ProgressBar {
                objectName: "phrase.progress"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: root.panel ? root.panel.progress : 0
            }
            PhraseKeys3 {
                objectName: "phrase.keys"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 76
                panel: root.panel && root.panel.view === "live" ? root.panel : null
                accent: Skin.accent
                base: Skin.base
                light: Skin.isLight
            }
        }

        // Waiting for the backing, or the take heard with the project.
        ColumnLayout {
            visible: root.panel && root.panel.view === "waiting"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Item { Layout.fillHeight: true }
            BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
            Label {
                visible: root.session && root.session.reviewing
                Layout.alignment: Qt.AlignHCenter
                color: root.secondary
                text: root.t("正在试听合奏…", "Playing the take with the project…")
            }
            Item { Layout.fillHeight: true }
        }

        // The review of a finished take.
        ColumnLayout {
            objectName: "phrase.review"
            visible: root.panel && root.panel.view === "review"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 10
            Item { Layout.fillHeight: true }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.panel ? root.panel.reviewName : ""
                font.bold: true
                font.pixelSize: 16
                color: Skin.titleInk
            }
            Label {
                objectName: "phrase.reviewLine"
                Layout.alignment: Qt.AlignHCenter
                text: root.panel ? root.words(root.panel.reviewLine) : ""
                color: root.ink
            }
            Label {
                objectName: "phrase.hint"
                Layout.alignment: Qt.AlignHCenter
                text: root.panel ? root.words(root.panel.reviewHint) : ""
                color: root.secondary
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Pad {
                    objectName: "phrase.listen"
                    text: root.t("试听", "Listen")
                    symbol: "play.fill"
                    on: true
                    h: 44
                    onClicked: root.panel.listen()
                }
                Pad {
                    objectName: "phrase.retry"
                    text: root.t("重录", "Retry")
                    symbol: "arrow.counterclockwise"
                    h: 44
                    onClicked: root.panel.retry()
                }
            }
            Item { Layout.fillHeight: true }
        }

        // The setup.
        ScrollView {
            objectName: "phrase.setup"
            visible: root.panel && root.panel.view === "setup"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            contentWidth: availableWidth
            ColumnLayout {
                width: parent.width
                spacing: 10
                RowLayout {
                    Layout.margins: 3
                    Symbol { name: "metronome"; color: Skin.accent; size: 18 }
                    Label {
                        objectName: "phrase.heading"
                        text: root.panel ? root.words(root.panel.heading) : ""
                        font.bold: true
                        font.pixelSize: 16
                        color: Skin.titleInk
                    }
                }
                Caption {
                    Layout.margins: 3
                    font.pixelSize: 13
                    text: root.t("听一小节预备拍，跟着工程伴奏弹四小节。试听后可插入独立音轨。",
                                 "Count in for one bar, then play along for four. Listen before inserting a new track.")
                }
                RowLayout {
                    Layout.margins: 3
                    Layout.minimumHeight: 44
                    Label { text: root.t("新轨音色", "New track"); color: root.ink }
                    ComboBox {
                        objectName: "phrase.instrument"
                        Layout.fillWidth: true
                        textRole: "name"
                        valueRole: "value"
                        model: root.panel ? root.words(root.panel.instruments) : []
                        currentIndex: root.panel ? Math.max(0, indexOfValue(root.panel.instrument)) : 0
                        onActivated: root.panel.instrument = currentValue
                    }
                }
                RowLayout {
                    Layout.margins: 3
                    Layout.minimumHeight: 44
                    Label { text: root.t("输入", "Input"); color: root.ink }
                    ComboBox {
                        objectName: "phrase.input"
                        Layout.fillWidth: true
                        textRole: "name"
                        valueRole: "value"
                        model: root.panel ? root.words(root.panel.inputs) : []
                        currentIndex: root.panel ? Math.max(0, indexOfValue(root.panel.port)) : 0
                        onActivated: root.panel.port = currentValue
                    }
                }
                Caption {
                    Layout.margins: 3
                    visible: text !== ""
                    color: root.ink
                    text: root.panel ? root.words(root.panel.midiIssue || root.panel.midiLabel) : ""
                }
                Caption {
                    Layout.margins: 3
                    visible: root.panel && root.panel.midiIssue === "" && root.panel.port !== 0
                    text: root.t("同时可用屏幕琴键。MIDI 录入力度与踏板延音。",
                                 "Screen keys stay available. MIDI captures velocity and pedal length.")
                }
                RowLayout {
                    objectName: "phrase.octave"
                    visible: root.panel && root.panel.octaveShown
                    Layout.margins: 3
                    Layout.fillWidth: true
                    Pad {
                        objectName: "phrase.octaveDown"
                        symbol: "minus"
                        h: 44
                        enabled: root.panel && root.panel.octaveDownEnabled
                        Accessible.name: root.t("降低八度", "Octave down")
                        onClicked: root.panel.octaveDown()
                    }
                    Label {
                        objectName: "phrase.range"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: root.panel ? root.panel.range : ""
                        color: root.ink
                    }
                    Pad {
                        objectName: "phrase.octaveUp"
                        symbol: "plus"
                        h: 44
                        enabled: root.panel && root.panel.octaveUpEnabled
                        Accessible.name: root.t("升高八度", "Octave up")
                        onClicked: root.panel.octaveUp()
                    }
                }
            }
        }

        // The message line.
        Label {
            objectName: "phrase.message"
            visible: root.session && root.session.message !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            font.pixelSize: 13
            color: Skin.accent
            text: root.session ? root.session.message : ""
        }

        // The bottom bar.
        RowLayout {
            Layout.fillWidth: true
            Pad {
                objectName: "phrase.stop"
                visible: root.session && root.session.active
                Layout.fillWidth: true
                text: root.t("停止", "Stop")
                symbol: "stop.fill"
                on: true
                h: 44
                onClicked: root.panel.endTake()
            }
            Pad {
                objectName: "phrase.cancel"
                visible: root.session && !root.session.active && root.session.take === undefined
                text: root.t("取消", "Cancel")
                h: 44
                onClicked: root.panel.cancel()
            }
            Pad {
                objectName: "phrase.discard"
                visible: root.session && !root.session.active && root.session.take !== undefined
                text: root.t("放弃", "Discard")
                h: 44
                onClicked: root.panel.discard()
            }
            Item { Layout.fillWidth: true; visible: !(root.session && root.session.active) }
            Pad {
                objectName: "phrase.record"
                visible: root.session && !root.session.active && root.session.take === undefined
                         && root.panel.recordOffered
                enabled: root.panel && root.panel.recordEnabled
                text: root.t("开始跟录", "Record")
                symbol: "record.circle"
                on: true
                h: 44
                onClicked: root.panel.record()
            }
            Pad {
                objectName: "phrase.insert"
                visible: root.session && !root.session.active && root.session.take !== undefined
                enabled: root.panel && root.panel.insertEnabled
                text: root.t("插入新轨", "Insert track")
                symbol: "plus"
                on: true
                h: 44
                onClicked: root.panel.insert()
            }
        }
    }
}
