// The all-tools sheet: a searchable page of the 28 tools under their groups. Cells of tools the policy
// refuses now show why and are no buttons; the three choice cells open their lists. Every choice goes to
// the studio window's `chooseTool`, which checks it again.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

FocusScope {
    id: directory
    required property var desk
    required property var view
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"

    objectName: "toolDirectory3"
    focus: true

    ToolDirectoryModel3 {
        id: model
        desk: directory.desk
        hasTake: directory.view ? directory.view.hasTake : false
        stageReady: directory.view ? directory.view.stageReady : false
        onListReset: list.contentY = 0
    }

    // A choice runs after the event that made it, since opening a tool closes this directory (and the
    // cell or menu that was chosen).
    function select(request) {
        const view = directory.view
        if (!model.choose(request)) Qt.callLater(() => view.chooseTool(request))
    }

    Keys.onEscapePressed: model.done()
    // Opened (by Ctrl+K too) on its search: typing searches at once. After the card that holds it has
    // taken the keyboard for itself, as it does when it shows.
    function takeKeys() { search.forceActiveFocus() }
    Component.onCompleted: Qt.callLater(directory.takeKeys)
    Shortcut {
        sequence: "Escape"
        onActivated: model.done()
    }

    Rectangle {
        anchors.fill: parent
        color: Skin.panel
        radius: 12
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        // Header row.
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Symbol {
                name: "square.grid.2x2"
                color: directory.ink
                size: 20
            }
            Text {
                id: heading
                text: directory.english ? "All tools" : "全部工具"
                visible: directory.width > 360
                color: directory.ink
                font: Fonts.font("rounded", "bold", 20)
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 2 }
            StudioPress3 {
                objectName: "tools.advanced"
                Accessible.name: text
                Accessible.description: model.advanced ? (directory.english ? "Expanded" : "已展开")
                                                       : (directory.english ? "Collapsed" : "已收起")
                text: model.advanced ? (directory.english ? "Essentials" : "常用工具")
                                     : (directory.english ? "Advanced" : "进阶工具")
                implicitHeight: 44
                contentItem: Rectangle {
                    implicitWidth: advancedRow.implicitWidth + 24
                    implicitHeight: 36
                    radius: 18
                    color: Skin.surface
                    RowLayout {
                        id: advancedRow
                        anchors.centerIn: parent
                        spacing: 6
                        Symbol { name: model.advanced ? "chevron.left" : "slider.horizontal.3"; color: Skin.accent; size: 14 }
                        Text {
                            text: model.advanced ? (directory.english ? "Essentials" : "常用工具")
                                                 : (directory.english ? "Advanced" : "进阶工具")
                            color: Skin.accent
                            font: Fonts.font("rounded", "bold", 15)
                            textFormat: Text.PlainText
                        }
                    }
                }
                onClicked: model.advanced = !model.advanced
            }
            StudioPress3 {
                objectName: "tools.preferences"
                Accessible.name: directory.english ? "Settings" : "设置"
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                implicitWidth: 44
                implicitHeight: 44
                contentItem: Item {
                    Symbol { anchors.centerIn: parent; name: "gearshape"; color: directory.ink; size: 20 }
                }
                onClicked: directory.select("tool:settings")
            }
            StudioPress3 {
                objectName: "tools.done"
                Accessible.name: text
                text: directory.english ? "Done" : "完成"
                implicitHeight: 44
                contentItem: Text {
                    text: parent.text
                    color: Skin.accent
                    font: Fonts.font("rounded", "semibold", 15)
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                }
                onClicked: model.done()
            }
        }

        // Search row.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 44
            radius: 12
            color: Skin.base
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                Symbol { name: "magnifyingglass"; color: Skin.muted; size: 16 }
                TextField {
                    id: search
                    objectName: "tools.search"
                    Layout.fillWidth: true
                    background: null
                    color: directory.ink
                    placeholderText: directory.english ? "Search tools or features" : "搜索工具或功能"
                    placeholderTextColor: Skin.muted
                    inputMethodHints: Qt.ImhNoPredictiveText
                    text: model.query
                    onTextEdited: model.query = text
                    Keys.onEscapePressed: model.done()
                }
                StudioPress3 {
                    objectName: "tools.clear"
                    visible: model.query !== ""
                    Accessible.name: directory.english ? "Clear" : "清空"
                    implicitWidth: 44
                    implicitHeight: 44
                    contentItem: Item {
                        Symbol { anchors.centerIn: parent; name: "xmark.circle.fill"; color: Skin.muted; size: 16 }
                    }
                    onClicked: model.query = ""
                }
            }
        }

        // Tool list with its own bar.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Flickable {
                id: list
                objectName: "tools.scroll"
                anchors.fill: parent
                anchors.rightMargin: 16
                contentWidth: width
                contentHeight: column.implicitHeight + 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: column
                    objectName: "tools.top"
                    y: 4
                    width: list.width - 6
                    spacing: 12

                    RowLayout {
                        objectName: "tools.tip"
                        visible: model.tipShown
                        width: parent.width
                        spacing: 10
                        Symbol { name: "lightbulb"; color: Skin.accent; size: 16 }
                        Text {
                            Layout.fillWidth: true
                            text: model.tipText
                            wrapMode: Text.Wrap
                            color: directory.ink
                            font: Fonts.font("rounded", "regular", 15)
                            textFormat: Text.PlainText
                        }
                        StudioPress3 {
                            objectName: "tools.hideTips"
                            Accessible.name: directory.english ? "Hide tips. Enable again in Settings."
                                                               : "关闭小提示，可在设置中恢复"
                            implicitWidth: 44
                            implicitHeight: 44
                            contentItem: Item {
                                Symbol { anchors.centerIn: parent; name: "xmark"; color: Skin.muted; size: 14 }
                            }
                            onClicked: model.hideTips()
                        }
                    }

                    Repeater {
                        model: model.sections
                        delegate: Column {
                            id: section
                            required property var modelData
                            width: column.width
                            spacing: 8
                            Text {
                                text: section.modelData.title
                                color: Skin.accent
                                font: Fonts.font("rounded", "semibold", 17)
                                textFormat: Text.PlainText
                            }
                            ToolRows3 {
                                width: section.width
                                height: implicitHeight
                                minimum: model.minimumCell
                                gap: 8
                                Repeater {
                                    model: section.modelData.cells
                                    delegate: ToolCell3 {
                                        directoryModel: model
                                        ink: directory.ink
                                        onChosen: (request) => directory.select(request)
                                    }
                                }
                            }
                        }
                    }

                    Text {
                        objectName: "tools.noMatch"
                        visible: model.noMatch
                        topPadding: 8
                        bottomPadding: 8
                        text: directory.english ? "No matches. Try “record” or “reverb”." : "没找到工具。试试“录音”或“混响”。"
                        color: Skin.muted
                        font: Fonts.font("rounded", "regular", 15)
                        textFormat: Text.PlainText
                    }
                }
            }

            // The list's own bar in the accent colour, always shown while the list does not fit. The list
            // reports its content frame to the link; the knob and the page steps come from the link.
            DirectoryScrollLink3 {
                id: link
                content: Qt.rect(0, -list.contentY, list.width, list.contentHeight)
            }
            Item {
                id: bar
                objectName: "tools.scrollbar"
                // Read again whenever the link's content frame changes.
                readonly property rect content: link.content
                readonly property real proportion: content.height < 0 ? 0 : link.proportion(list.height)
                readonly property real value: content.height < 0 ? 0 : link.value(list.height)
                readonly property real knobLength: Math.max(height * proportion, 24)
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 16
                visible: content.height >= 0 && link.shows(list.height)
                Accessible.role: Accessible.ScrollBar
                Accessible.name: directory.english ? "Tool list" : "工具列表"

                function moveTo(top) { list.contentY = top }

                Rectangle {
                    id: slot
                    x: 3
                    width: bar.width - 6
                    height: bar.height
                    radius: 5
                    color: Qt.rgba(Skin.accent.r, Skin.accent.g, Skin.accent.b, 0.13)
                }
                // A click on the slot moves a page towards it, never past either end.
                MouseArea {
                    anchors.fill: parent
                    onPressed: mouse => {
                        if (mouse.y < knob.y) bar.moveTo(link.page(list.height, false))
                        else if (mouse.y > knob.y + knob.height) bar.moveTo(link.page(list.height, true))
                    }
                }
                Rectangle {
                    id: knob
                    objectName: "tools.scrollbar.knob"
                    x: 3
                    width: bar.width - 6
                    y: 1 + bar.value * Math.max(bar.height - bar.knobLength, 0)
                    height: Math.max(bar.knobLength - 2, 0)
                    radius: 5
                    color: Qt.rgba(Skin.accent.r, Skin.accent.g, Skin.accent.b, 0.86)
                    // Dragging the knob sets the value, and the list follows it.
                    DragHandler {
                        target: null
                        yAxis.enabled: true
                        xAxis.enabled: false
                        property real startValue: 0
                        onActiveChanged: if (active) startValue = bar.value
                        onTranslationChanged: {
                            const travel = Math.max(bar.height - bar.knobLength, 1)
                            const v = Math.min(Math.max(startValue + translation.y / travel, 0), 1)
                            bar.moveTo(link.position(list.height, v))
                        }
                    }
                }
            }
        }
    }
}
