import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Recording

// The insert sheet: the focused track's LV2 instrument and insert effect. The host hands in its desk and
// the window's view, whose modal sheet Apply and Cancel close.
Rectangle {
    id: root
    objectName: "InsertPanel3"

    property QtObject desk
    property QtObject view
    readonly property alias state: panel
    readonly property bool english: StudioLanguage.english
    readonly property bool light: Skin.isLight
    readonly property color green: light ? Qt.rgba(20 / 255, 105 / 255, 76 / 255, 1) : Qt.rgba(116 / 255, 214 / 255, 191 / 255, 1)
    readonly property color ink: Skin.titleInk

    function t(zh, en) { return english ? en : zh }
    // A sheet this low (a short window) draws its empty slot as the sentence alone and packs its sections,
    // so the sentence is in sight without a scroll.
    readonly property bool low: height < 480
    function close() { if (root.view) root.view.writeModalSheet("") }

    implicitWidth: 530
    implicitHeight: 540
    width: parent ? Math.min(640, Math.max(0, parent.width)) : 530
    height: parent ? Math.min(680, Math.max(330, parent.height)) : 540
    anchors.centerIn: parent
    color: Skin.skin === "classic" ? Qt.rgba(23 / 255, 23 / 255, 23 / 255, 1) : Skin.panel
    radius: Skin.radius
    border.color: Skin.outline
    palette.highlight: Skin.accent

    InsertPanelState3 {
        id: panel
        desk: root.desk
        onClosed: root.close()
    }
    Component.onCompleted: panel.appear()
    Component.onDestruction: panel.disappear()

    // A sheet lower than its sections (a short window) scrolls them; the status and the buttons stay on
    // the sheet under them.
    Flickable {
        id: sections
        objectName: "insert.sections"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: foot.top
        anchors.margins: 18
        anchors.bottomMargin: 13
        clip: true
        contentWidth: width
        contentHeight: column.height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height + 0.5
        ScrollBar.vertical: ScrollBar { policy: sections.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

        ColumnLayout {
            id: column
            width: sections.width
            height: Math.max(sections.height, implicitHeight)
            spacing: root.low ? 8 : 13

            PanelHeader3 {
                Layout.fillWidth: true
                icon: "slider.horizontal.3"
                title: root.t("LV2 插件乐器与效果", "LV2 plug-in instruments and effects")
                detail: panel.trackName + root.t("  ·  立体声离线处理  ·  44.1 kHz", "  ·  Offline stereo  ·  44.1 kHz")
            }

            RowLayout {
                visible: panel.showSwitch
                spacing: 8
                Label { text: root.t("插件类型", "Type"); color: root.ink }
                // The two slots as the skin's panel buttons, the shown one lit.
                Row {
                    objectName: "insert.slot"
                    spacing: 4
                    Accessible.role: Accessible.PageTabList
                    Accessible.name: root.t("插件类型", "Type")
                    Pad {
                        objectName: "insert.slot.effect"
                        text: root.t("插入效果", "Insert effect")
                        on: !panel.instrument
                        h: 28
                        Accessible.role: Accessible.PageTab
                        onClicked: if (panel.instrument) panel.instrument = false
                    }
                    Pad {
                        objectName: "insert.slot.instrument"
                        text: root.t("乐器音源", "Instrument")
                        on: panel.instrument
                        h: 28
                        Accessible.role: Accessible.PageTab
                        onClicked: if (!panel.instrument) panel.instrument = true
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    objectName: "insert.query"
                    Layout.fillWidth: true
                    placeholderText: root.t("搜索插件或厂商", "Search plug-in or vendor")
                    text: panel.query
                    onTextEdited: panel.query = text
                }
                Pad {
                    objectName: "insert.rescan"
                    text: root.t("重新扫描", "Rescan")
                    symbol: "arrow.clockwise"
                    h: 30
                    onClicked: panel.rescan()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label { text: panel.slot; color: root.ink }
                ComboBox {
                    id: picker
                    objectName: "insert.picker"
                    Layout.fillWidth: true
                    model: panel.entries
                    textRole: "label"
                    valueRole: "tag"
                    currentIndex: {
                        for (let i = 0; i < panel.entries.length; ++i)
                            if (panel.entries[i].tag === panel.selected) return i
                        return 0
                    }
                    onActivated: index => panel.chooseValue(panel.entries[index].tag)
                }
            }

            RowLayout {
                visible: panel.showPresets
                Layout.fillWidth: true
                spacing: 8
                Label { text: root.t("原厂预设", "Factory preset"); color: root.ink }
                ComboBox {
                    objectName: "insert.preset"
                    Layout.fillWidth: true
                    model: panel.presetEntries
                    textRole: "label"
                    currentIndex: {
                        for (let i = 0; i < panel.presetEntries.length; ++i)
                            if (panel.presetEntries[i].value === panel.preset) return i
                        return 0
                    }
                    onActivated: index => panel.choosePreset(panel.presetEntries[index].value)
                }
            }
            RowLayout {
                visible: panel.showGM
                Layout.fillWidth: true
                spacing: 8
                Label { text: root.t("GM 音色", "GM sound"); color: root.ink }
                ComboBox {
                    objectName: "insert.gm"
                    Layout.fillWidth: true
                    model: panel.gmEntries
                    textRole: "label"
                    currentIndex: panel.program
                    onActivated: index => panel.setProgram(index)
                }
            }

            Rectangle { Layout.fillWidth: true; height: 1; color: Skin.outline }

            TextField {
                objectName: "insert.filter"
                visible: panel.showFilter
                Layout.fillWidth: true
                placeholderText: root.t("查找参数", "Find a parameter")
                text: panel.search
                onTextEdited: panel.search = text
            }

            Item {
                id: rowsArea
                // A low sheet scrolls to the parameters once a plug-in shows some: they are what the person
                // came for, and the fields above stay a scroll away.
                // The sections settle over several passes after the list appears, so the sheet follows them
                // until the person scrolls it.
                readonly property bool listed: panel.knobCount > 0
                property bool follow: false
                function reach() {
                    if (follow)
                        sections.contentY = Math.max(0, Math.min(sections.contentHeight - sections.height, rowsArea.y))
                }
                onListedChanged: {
                    follow = listed && root.low
                    reach()
                }
                onYChanged: reach()
                Connections {
                    target: sections
                    function onContentHeightChanged() { rowsArea.reach() }
                    function onHeightChanged() { rowsArea.reach() }
                    function onMovementStarted() { rowsArea.follow = false }
                }
                Layout.fillWidth: true
                Layout.fillHeight: true
                // The placeholder is read whole: a short sheet scrolls to its end.
                Layout.minimumHeight: panel.knobCount === 0 ? (root.low ? placeholder.implicitHeight
                                                                        : Math.max(100, placeholder.implicitHeight))
                                                            : 100

                Column {
                    id: placeholder
                    visible: panel.knobCount === 0
                    width: parent.width
                    topPadding: root.low ? 0 : 24
                    spacing: 10
                    Symbol {
                        visible: !root.low
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "waveform.path.ecg"
                        size: 44
                        color: root.green
                        opacity: 0.5
                    }
                    Label {
                        objectName: "insert.empty"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        color: root.ink
                        opacity: 0.62
                        text: panel.selected !== ""
                              ? root.t("此插件未提供可调参数或仍在载入。", "This plug-in is loading or has no adjustable parameters.")
                              : panel.instrument
                                ? root.t("选择音源可替换离线回放与导出的音色，原轨道的采样和乐器设置会保留。",
                                         "Choose an instrument for offline playback and export. The original samples and settings stay in your project.")
                                : root.t("从上方选择效果器，参数将随工程保存。", "Select an effect above. Its settings will be saved with the project.")
                    }
                }

                // Rows are made as they scroll into view.
                ListView {
                    objectName: "insert.rows"
                    anchors.fill: parent
                    visible: panel.knobCount > 0
                    clip: true
                    spacing: 10
                    model: panel.rows
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                    delegate: Rectangle {
                        required property var modelData
                        width: ListView.view.width - 14
                        x: 3
                        height: rowColumn.implicitHeight + 20
                        radius: Skin.radius
                        color: root.light ? Skin.surface : Qt.rgba(1, 1, 1, 0.05)
                        Column {
                            id: rowColumn
                            x: 10
                            y: 10
                            width: parent.width - 20
                            spacing: 3
                            RowLayout {
                                width: parent.width
                                Label {
                                    Layout.fillWidth: true
                                    text: modelData.name
                                    maximumLineCount: 2
                                    wrapMode: Text.WordWrap
                                    elide: Text.ElideRight
                                    font.pixelSize: 14
                                    color: root.ink
                                }
                                TextField {
                                    Layout.preferredWidth: 88
                                    horizontalAlignment: Text.AlignRight
                                    font.family: "monospace"
                                    text: modelData.text
                                    onEditingFinished: panel.typeKnob(modelData.id, text)
                                }
                                Label {
                                    text: modelData.unit
                                    font.pixelSize: 12
                                    opacity: 0.62
                                    color: root.ink
                                }
                            }
                            Slider {
                                width: parent.width
                                from: modelData.low
                                to: modelData.high
                                value: modelData.value
                                Accessible.name: modelData.name
                                onMoved: panel.setKnob(modelData.id, value)
                            }
                        }
                    }
                }
            }

        }
    }

    ColumnLayout {
        id: foot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 18
        spacing: 13

        Label {
            objectName: "insert.status"
            Layout.fillWidth: true
            text: panel.status
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: panel.valid ? root.green : Skin.accent
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 5
            Pad {
                objectName: "insert.cancel"
                text: root.t("取消", "Cancel")
                onClicked: panel.cancel()
            }
            Pad {
                objectName: "insert.reset"
                visible: panel.selected !== ""
                text: root.t("默认值", "Reset")
                onClicked: panel.reset()
            }
            Pad {
                objectName: "insert.test"
                visible: panel.selected !== ""
                enabled: panel.valid && !panel.testing
                text: root.t("验证", "Test")
                onClicked: panel.test()
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "insert.apply"
                text: root.t("应用", "Apply")
                symbol: "checkmark"
                on: true
                enabled: panel.canApply
                onClicked: panel.apply()
            }
        }
    }
}
