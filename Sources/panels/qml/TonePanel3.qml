import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Panels

// The tone panel of the focused track: performance, samples and scenes, in one, two or three columns by
// the space it gets. Every change goes through the desk; the panel keeps only the chosen page.
Item {
    id: root
    objectName: "TonePanel3"
    property QtObject desk
    // Run by the play button; the studio window hands in one that opens the instruments tool.
    property var perform: null
    property real row: 26
    property real gap: 4
    property string page: "performance"
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    function t(zh, en) { return english ? en : zh }
    property alias state: tone
    readonly property string layout: tone.layout(width)
    readonly property bool compact: tone.compact(height)
    readonly property string shownPage: tone.shown(layout, page)
    implicitWidth: 900
    implicitHeight: 260

    ToneState3 { id: tone; desk: root.desk; english: root.english }

    component Tab: Rectangle {
        id: tab
        required property string tabPage
        readonly property bool selected: root.shownPage === tabPage
        Layout.fillWidth: true
        implicitHeight: Math.max(root.row, 26)
        radius: 8
        color: selected ? Skin.accent : Skin.surface
        Accessible.role: Accessible.PageTab
        Accessible.name: label.text
        Accessible.selected: selected
        Text {
            id: label
            anchors.fill: parent
            anchors.margins: 4
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: tone.pageTitle(tab.tabPage, root.english)
            font.pixelSize: 13
            font.bold: true
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            color: tab.selected ? (Skin.isLight ? "white" : Skin.base) : root.ink
        }
        TapHandler { onTapped: root.page = tab.tabPage }
    }

    component Heading: Text {
        Layout.minimumHeight: 24
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 15
        font.bold: true
        color: Skin.accent
    }

    component Hint: Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: Skin.muted
    }

    component Parameter: RowLayout {
        id: parameter
        property string name
        property string value
        spacing: 4
        Text {
            text: parameter.name
            font.pixelSize: 13
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            color: root.ink
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
        Text { text: parameter.value; font.pixelSize: 13; font.family: "DejaVu Sans Mono"; color: Skin.accent }
    }

    component Badge: Rectangle {
        implicitWidth: badgeText.implicitWidth + 12
        implicitHeight: badgeText.implicitHeight + 6
        radius: height / 2
        color: Skin.surface
        Text { id: badgeText; anchors.centerIn: parent; text: tone.layers; font.pixelSize: 11; font.weight: Font.Medium; color: Skin.muted }
    }

    component Voice: ComboBox {
        objectName: "tone.voice"
        Accessible.name: root.t("音色", "Voice")
        implicitHeight: root.row
        model: tone.voices
        currentIndex: tone.voice
        onActivated: function(i) { tone.setVoice(i) }
    }

    component Performance: ColumnLayout {
        spacing: root.gap
        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: root.row
            spacing: 5
            Text {
                visible: !root.compact || tone.instrument !== 0
                Layout.fillWidth: true
                text: tone.title
                elide: Text.ElideRight
                font.pixelSize: 15
                font.bold: true
                color: Skin.accent
                ToolTip.text: tone.instrumentName
                HoverHandler { id: titleHover }
                ToolTip.visible: titleHover.hovered
            }
            Voice { visible: root.compact && tone.instrument === 0; Layout.fillWidth: true }
            Pad {
                objectName: "tone.play"
                text: root.compact ? "" : root.t("乐器演奏", "Play instruments")
                symbol: "pianokeys"
                on: true
                h: root.row
                Accessible.name: root.t("乐器演奏", "Play instruments")
                ToolTip.text: Accessible.name
                onClicked: if (typeof root.perform === "function") root.perform()
            }
            Pad {
                visible: root.compact
                text: ""
                symbol: "puzzlepiece.extension"
                on: tone.plugged
                h: root.row
                Accessible.name: root.t("LV2 插件", "LV2 plug-ins")
                onClicked: tone.audioUnits()
            }
            Pad {
                visible: root.compact
                text: ""
                symbol: "arrow.triangle.branch"
                h: root.row
                Accessible.name: root.t("效果蓝图", "Pedal graph")
                onClicked: tone.pedalGraph()
            }
        }
        RowLayout {
            visible: !root.compact && tone.instrument === 0
            Layout.fillWidth: true
            Text { text: root.t("音色", "Voice"); font.pixelSize: 13; color: root.ink }
            Voice { Layout.fillWidth: true }
        }
        Repeater {
            model: [["力度", "Velocity"], ["亮度", "Brightness"], ["延音", "Sustain"]]
            Fader3 {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                Layout.minimumHeight: root.row
                name: root.t(modelData[0], modelData[1])
                value: tone.tone.length > index ? tone.tone[index] : 0
                onSend: function(v) { tone.setTone(index, v) }
            }
        }
        RowLayout {
            visible: !root.compact
            spacing: 4
            Pad {
                objectName: "tone.audioUnits"
                text: root.t("LV2 插件", "LV2 plug-ins")
                symbol: "puzzlepiece.extension"
                on: tone.plugged
                h: root.row
                onClicked: tone.audioUnits()
            }
            Pad {
                objectName: "tone.pedalGraph"
                text: root.t("效果蓝图", "Pedal graph")
                symbol: "arrow.triangle.branch"
                h: root.row
                onClicked: tone.pedalGraph()
            }
        }
    }

    component Samples: ColumnLayout {
        spacing: root.compact ? 1 : root.gap
        RowLayout {
            visible: !root.compact
            spacing: 8
            Heading { text: root.t("多重采样", "Multisamples") }
            Badge {}
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: root.row
            Parameter { Layout.fillWidth: true; name: root.t("样本根音", "Root note"); value: tone.rootName }
            Stepper3 {
                objectName: "tone.root"
                from: 0; to: 127
                value: root.desk ? root.desk.assetRoot : 60
                label: root.t("样本根音", "Root note")
                onMoved: (v) => tone.setRoot(v)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: root.row
            Parameter { Layout.fillWidth: true; name: root.t("力度上限", "Max velocity"); value: root.desk ? String(root.desk.assetVelocity) : "" }
            Stepper3 {
                objectName: "tone.velocity"
                from: 1; to: 127
                value: root.desk ? root.desk.assetVelocity : 127
                label: root.t("力度上限", "Max velocity")
                onMoved: (v) => tone.setVelocity(v)
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 4
            Badge { visible: root.compact }
            Pad {
                objectName: "tone.recorded"
                visible: tone.recorded
                text: root.t("载入实录", "Samples")
                h: root.row
                onClicked: tone.loadRecorded()
            }
            Pad {
                objectName: "tone.addLayer"
                text: root.t("导入采样层", "Add layer")
                symbol: "waveform.badge.plus"
                h: root.row
                onClicked: tone.addLayer()
            }
            Pad {
                objectName: "tone.resetBank"
                enabled: tone.bank
                text: root.t("恢复默认音库", "Reset bank")
                h: root.row
                onClicked: tone.resetBank()
            }
        }
        Hint { text: root.t("相同根音和力度上限的层会被替换。", "Matching root and velocity replace a layer.") }
    }

    component Scenes: ColumnLayout {
        spacing: root.gap
        Heading { text: root.t("轨道效果场景", "Rig scenes") }
        ComboBox {
            objectName: "tone.rigPresets"
            Layout.fillWidth: true
            implicitHeight: root.row
            displayText: root.t("载入效果器预设", "Rig presets")
            model: tone.rigPresets
            onActivated: function(i) { tone.choosePreset(i) }
        }
        Pad {
            objectName: "tone.writeRig"
            text: root.t("在光标写入蓝图", "Write rig at cursor")
            symbol: "plus"
            h: root.row
            onClicked: tone.writeRig()
        }
        Text {
            visible: tone.cues.length === 0
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root.t("移动光标，然后写入当前效果器设置。播放到这里时将自动切换。",
                         "Move the cursor and write the current rig to switch effects at that beat.")
            font.pixelSize: 12
            color: Skin.muted
        }
        Repeater {
            model: tone.cues
            RowLayout {
                required property var modelData
                Layout.fillWidth: true
                Button { flat: true; palette.windowText: root.ink; text: modelData.label; onClicked: tone.pressCue(modelData.beat) }
                Item { Layout.fillWidth: true }
                Button { flat: true; palette.windowText: Skin.accent; text: root.t("移除", "Remove"); onClicked: tone.removeCue(modelData.beat) }
            }
        }
    }

    component Column: ScrollView {
        Layout.fillWidth: true
        Layout.preferredWidth: 100
        Layout.fillHeight: true
        Layout.alignment: Qt.AlignTop
        contentWidth: availableWidth
        clip: true
    }

    component Divider: Rectangle {
        Layout.fillHeight: true
        implicitWidth: 1
        color: Qt.rgba(Skin.outline.r, Skin.outline.g, Skin.outline.b, 0.5)
    }

    Text {
        visible: !tone.hasTrack
        anchors.centerIn: parent
        text: root.t("没有音轨", "No track")
        color: Skin.muted
    }

    RowLayout {
        visible: tone.hasTrack
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        spacing: 10

        Column {
            visible: root.layout !== "single"
            Performance { width: parent ? parent.width : 0 }
        }
        Divider { visible: root.layout !== "single" }
        Column {
            visible: root.layout === "expanded"
            Samples { width: parent ? parent.width : 0 }
        }
        Divider { visible: root.layout === "expanded" }
        Column {
            visible: root.layout === "expanded"
            Scenes { width: parent ? parent.width : 0 }
        }
        ColumnLayout {
            visible: root.layout !== "expanded"
            Layout.fillWidth: true
            Layout.preferredWidth: 100
            Layout.fillHeight: true
            spacing: root.gap
            RowLayout {
                objectName: "tone.tabs"
                Layout.fillWidth: true
                spacing: 4
                Tab { visible: root.layout === "single"; tabPage: "performance" }
                Tab { tabPage: "samples" }
                Tab { tabPage: "scenes" }
            }
            Column {
                id: tabbed
                // A new page starts again at the top.
                Loader {
                    width: tabbed.availableWidth
                    sourceComponent: root.shownPage === "performance" ? performancePage
                                     : root.shownPage === "samples" ? samplesPage : scenesPage
                }
            }
        }
    }

    Component { id: performancePage; Performance {} }
    Component { id: samplesPage; Samples {} }
    Component { id: scenesPage; Scenes {} }
}
