// The rig blueprint editor: one guitar rig as a patch graph of pedal cards, terminals and cables, with
// an undo history of its own; Done applies the rig to the desk's focused track, or without a desk to
// the stage song, as one undoable step.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Rigs

Item {
    id: blueprint

    property var studio: null
    property var desk: null
    property var close: null
    readonly property alias editor: bp
    readonly property bool en: studio ? studio.enMode : false
    readonly property color sendColour: bp.mintColour(Skin.skin)
    readonly property color receiveColour: bp.receiveColour(Skin.skin)
    readonly property color ink: Skin.isLight ? "#202739" : "white"
    // The widest toolbar that fits: 0 full, 1 grouped, 2 icons, 3 folded.
    readonly property int tools: {
        const room = toolbar.width
        if (row0.implicitWidth <= room) return 0
        if (row1.implicitWidth <= room) return 1
        if (row2.implicitWidth <= room) return 2
        return 3
    }
    function t(zh, en) { return blueprint.en ? en : zh }
    function finish() {
        if (blueprint.close) blueprint.close()
        else if (blueprint.studio) blueprint.studio.sheet = ""
    }
    function done() { if (bp.done()) finish() }

    objectName: "Blueprint"
    implicitWidth: 1180
    implicitHeight: 740

    BlueprintState {
        id: bp
        studio: blueprint.studio
        desk: blueprint.desk
    }
    Component.onDestruction: bp.leave()
    // A host may keep the editor while it is hidden: each showing edits the rig as it is then.
    onVisibleChanged: {
        if (visible) {
            bp.reopen()
            graphArea.report()
        } else {
            bp.leave()
        }
    }
    Connections {
        target: bp
        function onChanged() {
            if (bp.failure !== "" && !alert.opened) alert.open()
            else if (bp.failure === "" && alert.opened) alert.close()
        }
    }

    // Only while shown: a host that keeps the editor hidden must leave the Edit menu to what is on screen.
    EditFocus3 {
        key: EditFocus3.GraphEdits
        source: blueprint.visible ? bp.edits : null
        scene: true
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Skin.isClassic ? "#282A2E" : Skin.surface }
            GradientStop { position: 1; color: Skin.isClassic ? "#141517" : Skin.panel }
        }
    }

    Loader {
        active: bp.flying
        sourceComponent: BlueprintDisplay3 {
            width: 1
            height: 1
            Accessible.ignored: true
            onTick: time => bp.tick(time)
        }
    }

    component ToolRow: RowLayout {
        id: row
        required property var host
        readonly property var ed: host.editor
        property int width3: 0
        readonly property bool shown: row.host.tools === width3
        function named(name) { return shown ? name : "" }
        spacing: 4
        visible: shown

        RowLayout {
            visible: row.width3 === 0
            spacing: 4
            Layout.rightMargin: 8
            Symbol { name: "point.3.connected.trianglepath.dotted"; color: row.host.sendColour; size: 17 }
            Text {
                objectName: row.named("blueprint.title")
                text: row.host.t("吉他效果器蓝图", "Guitar blueprint")
                color: row.host.sendColour
                font: Fonts.font("system", "bold", 15)
            }
        }
        Pad {
            objectName: row.named("blueprint.test")
            text: row.width3 <= 1 ? row.host.t("试听", "Test") : ""
            symbol: "play.fill"
            on: true
            h: 44
            Accessible.name: row.host.t("试听", "Test")
            onClicked: row.ed.test()
        }
        MenuPad3 {
            objectName: row.named("blueprint.add")
            text: row.width3 <= 1 ? row.host.t("添加节点", "Add node") : ""
            symbol: "plus"
            h: 44
            enabled: row.ed.pedalCount < 12
            Accessible.name: row.host.t("添加节点", "Add node")
            menu: Menu {
                Repeater {
                    model: 13
                    MenuItem {
                        required property int index
                        objectName: row.named("blueprint.add." + index)
                        text: { row.ed.revision; return row.ed.kindTitle(index) }
                        onTriggered: row.ed.addKind(index)
                    }
                }
            }
        }
        Pad {
            visible: row.width3 < 3
            objectName: row.named("blueprint.bypass")
            text: row.width3 === 0 ? row.host.t("总旁通", "Bypass") : ""
            symbol: "power"
            on: row.ed.bypass
            h: 44
            Accessible.name: row.host.t("总旁通", "Bypass")
            onClicked: row.ed.toggleBypass()
        }
        Pad {
            visible: row.width3 === 0
            objectName: row.named("blueprint.parallel")
            text: row.host.t("并联示范", "Parallel demo")
            symbol: "arrow.triangle.branch"
            h: 44
            onClicked: row.ed.parallelDemo()
        }
        Pad {
            visible: row.width3 === 0
            objectName: row.named("blueprint.serial")
            text: row.host.t("恢复串联", "Serial")
            symbol: "link"
            h: 44
            onClicked: row.ed.serial()
        }
        Pad {
            visible: row.width3 === 0
            objectName: row.named("blueprint.arrange")
            text: row.host.t("整理布局", "Arrange")
            symbol: "square.grid.2x2"
            h: 44
            onClicked: row.ed.arrange()
        }
        MenuPad3 {
            visible: row.width3 > 0
            objectName: row.named("blueprint.layout")
            symbol: "ellipsis"
            on: row.width3 === 3 && row.ed.bypass
            h: 44
            Accessible.name: row.host.t("布局和连线", "Layout and routing")
            menu: Menu {
                MenuItem {
                    visible: row.width3 === 3
                    height: visible ? implicitHeight : 0
                    text: row.host.t("重做", "Redo")
                    enabled: row.ed.canRedo
                    onTriggered: row.ed.step(true)
                }
                MenuItem {
                    visible: row.width3 === 3
                    height: visible ? implicitHeight : 0
                    text: row.host.t("全图适配", "Fit all")
                    onTriggered: row.ed.fitView()
                }
                MenuItem {
                    visible: row.width3 === 3
                    height: visible ? implicitHeight : 0
                    text: row.host.t("放大", "Zoom in")
                    enabled: row.ed.zoomTarget < 3
                    onTriggered: row.ed.zoomIn()
                }
                MenuItem {
                    visible: row.width3 === 3
                    height: visible ? implicitHeight : 0
                    text: row.host.t("缩小", "Zoom out")
                    enabled: row.ed.zoomTarget > 0.1
                    onTriggered: row.ed.zoomOut()
                }
                MenuItem {
                    visible: row.width3 === 3
                    height: visible ? implicitHeight : 0
                    text: row.host.t("恢复到 100%", "Reset zoom to 100%")
                    onTriggered: row.ed.magnify(1)
                }
                MenuItem {
                    visible: row.width3 === 3
                    height: visible ? implicitHeight : 0
                    text: StudioLanguage.english ? "Toggle full screen" : "切换全屏"
                    onTriggered: FullScreen3.toggle()
                }
                MenuItem {
                    visible: row.width3 === 3
                    height: visible ? implicitHeight : 0
                    objectName: row.named("blueprint.menuBypass")
                    text: row.ed.bypass ? row.host.t("启用效果器", "Enable effects") : row.host.t("总旁通", "Bypass")
                    onTriggered: row.ed.toggleBypass()
                }
                MenuItem {
                    text: row.host.t("整理布局", "Arrange")
                    onTriggered: row.ed.arrange()
                }
                MenuItem {
                    text: row.host.t("并联示范", "Parallel demo")
                    onTriggered: row.ed.parallelDemo()
                }
                MenuItem {
                    text: row.host.t("恢复串联", "Serial")
                    onTriggered: row.ed.serial()
                }
            }
        }
        Item { Layout.fillWidth: true }
        RowLayout {
            visible: row.width3 < 3
            spacing: 4
            Pad {
                objectName: row.named("blueprint.zoomOut")
                symbol: "minus.magnifyingglass"
                h: 44
                enabled: row.ed.zoom > 0.1
                Accessible.name: row.host.t("缩小", "Zoom out")
                onClicked: row.ed.zoomOut()
            }
            StudioPress3 {
                objectName: row.named("blueprint.readout")
                implicitWidth: 48
                implicitHeight: 44
                Accessible.role: Accessible.Button
                Accessible.name: row.host.t("恢复到 100%", "Reset zoom to 100%")
                contentItem: Text {
                    text: row.ed.zoomReadout
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: row.host.ink
                    font: Fonts.font("monospaced", "regular", 13)
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                }
                onClicked: row.ed.magnify(1)
            }
            Pad {
                objectName: row.named("blueprint.zoomIn")
                symbol: "plus.magnifyingglass"
                h: 44
                enabled: row.ed.zoom < 3
                Accessible.name: row.host.t("放大", "Zoom in")
                onClicked: row.ed.zoomIn()
            }
            Pad {
                objectName: row.named("blueprint.fit")
                text: row.width3 === 2 ? "" : row.host.t("全图适配", "Fit all")
                symbol: "viewfinder"
                h: 44
                Accessible.name: row.host.t("全图适配", "Fit all")
                onClicked: row.ed.fitView()
            }
            Item { Layout.fillWidth: true }
            WindowZoom3 { objectName: row.named("windowZoom") }
        }
        Pad {
            objectName: row.named("blueprint.undo")
            h: 44
            implicitWidth: 44
            enabled: row.ed.canUndo
            Accessible.name: row.host.t("撤销", "Undo")
            onClicked: row.ed.step(false)
            HistoryArrow3 {
                z: 10
                anchors.centerIn: parent
                name: "arrow.uturn.backward"
                step: row.ed.historyFeedback.undo
                color: row.host.ink
            }
        }
        Pad {
            visible: row.width3 < 3
            objectName: row.named("blueprint.redo")
            h: 44
            implicitWidth: 44
            enabled: row.ed.canRedo
            Accessible.name: row.host.t("重做", "Redo")
            onClicked: row.ed.step(true)
            HistoryArrow3 {
                z: 10
                anchors.centerIn: parent
                name: "arrow.uturn.forward"
                step: row.ed.historyFeedback.redo
                color: row.host.ink
            }
        }
        Pad {
            objectName: row.named("blueprint.done")
            text: row.host.t("完成", "Done")
            on: true
            h: 44
            onClicked: row.host.done()
        }
    }

    ColumnLayout {
        readonly property bool wide: blueprint.width > blueprint.height && blueprint.width >= 530 && blueprint.height <= 480
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        anchors.leftMargin: wide ? 6 : 8
        anchors.rightMargin: wide ? 6 : 8
        spacing: 4

        Item {
            id: toolbar
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            ToolRow { id: row0; host: blueprint; width3: 0; anchors.fill: parent }
            ToolRow { id: row1; host: blueprint; width3: 1; anchors.fill: parent }
            ToolRow { id: row2; host: blueprint; width3: 2; anchors.fill: parent }
            ToolRow { id: row3; host: blueprint; width3: 3; anchors.fill: parent }
        }

        Item {
            id: graphArea
            objectName: "blueprint.graph"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            readonly property bool overview: bp.zoom < 1
            function report() { if (width > 0 && height > 0) bp.resizeTo(width, height) }
            onWidthChanged: report()
            onHeightChanged: report()
            Component.onCompleted: report()

            BlueprintCanvas3 {
                objectName: "blueprint.canvas"
                anchors.fill: parent
                editor: bp
                skin: Skin.skin
                base: Skin.base
                accent: Skin.accent
            }
            // Empty canvas: a drag pans, a press that moves less than 4 points is a tap.
            MouseArea {
                objectName: "blueprint.background"
                anchors.fill: parent
                property point pressAt
                onPressed: mouse => pressAt = Qt.point(mouse.x, mouse.y)
                onPositionChanged: mouse => bp.panMoved(mouse.x - pressAt.x, mouse.y - pressAt.y)
                onReleased: mouse => bp.panEnded(mouse.x, mouse.y, mouse.x - pressAt.x, mouse.y - pressAt.y)
                // On the pan area itself, so that two fingers reach it before the area takes them as a mouse.
                PinchHandler {
                    target: null
                    property point anchor
                    onActiveChanged: {
                        if (active) anchor = centroid.position
                        else bp.pinchEnded()
                    }
                    onActiveScaleChanged: if (active) bp.pinched(activeScale, anchor.x, anchor.y)
                }
            }

            Repeater {
                model: graphArea.overview ? bp.ids : []
                OverviewNode3 {
                    id: tile
                    required property string modelData
                    editor: bp
                    key: tile.modelData
                }
            }
            Repeater {
                model: graphArea.overview ? [] : bp.ids
                Loader {
                    id: slot
                    required property string modelData
                    required property int index
                    readonly property bool terminal: modelData === "in" || modelData === "out"
                    z: item ? item.z : 1
                    sourceComponent: terminal ? terminalNode : pedalNode
                    Component {
                        id: pedalNode
                        PedalCard3 {
                            editor: bp
                            key: slot.modelData
                            index: slot.index
                            sendColour: blueprint.sendColour
                        }
                    }
                    Component {
                        id: terminalNode
                        Terminal3 {
                            editor: bp
                            key: slot.modelData
                            colour: slot.modelData === "in" ? blueprint.sendColour : blueprint.receiveColour
                        }
                    }
                }
            }
            Repeater {
                model: graphArea.overview ? [] : bp.ids
                Item {
                    id: pair
                    required property string modelData
                    anchors.fill: parent
                    z: 8
                    Jack3 {
                        visible: pair.modelData !== "in"
                        editor: bp
                        graph: graphArea
                        key: pair.modelData
                        send: false
                        sendColour: blueprint.sendColour
                        receiveColour: blueprint.receiveColour
                    }
                    Jack3 {
                        visible: pair.modelData !== "out"
                        editor: bp
                        graph: graphArea
                        key: pair.modelData
                        send: true
                        sendColour: blueprint.sendColour
                        receiveColour: blueprint.receiveColour
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                color: "transparent"
                radius: 9
                border.color: Qt.rgba(blueprint.ink.r, blueprint.ink.g, blueprint.ink.b, 0.18)
                border.width: 1
                z: 20
            }
        }

        BlueprintFooter3 {
            objectName: "blueprint.footer"
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            editor: bp
            sendColour: blueprint.sendColour
        }
    }

    // A failed Done: keep editing, or drop the draft and leave.
    Popup {
        id: alert
        objectName: "blueprint.alert"
        modal: true
        anchors.centerIn: parent
        width: Math.min(blueprint.width - 40, 420)
        padding: 18
        closePolicy: Popup.CloseOnEscape
        onClosed: bp.discard()
        background: Rectangle {
            radius: Skin.radius
            color: Skin.panel
            border.color: Skin.outline
        }
        contentItem: ColumnLayout {
            spacing: 10
            Text {
                text: blueprint.t("蓝图未应用", "Blueprint not applied")
                color: Skin.titleInk
                font: Fonts.font("system", "bold", 15)
            }
            Text {
                objectName: "blueprint.failure"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: bp.failure
                color: blueprint.ink
                font: Fonts.font("system", "regular", 13)
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Pad {
                    objectName: "blueprint.keep"
                    text: blueprint.t("保留草稿", "Keep editing")
                    h: 32
                    onClicked: bp.discard()
                }
                Pad {
                    objectName: "blueprint.discard"
                    text: blueprint.t("放弃草稿", "Discard draft")
                    h: 32
                    onClicked: {
                        bp.discard()
                        blueprint.finish()
                    }
                }
            }
        }
    }
}
