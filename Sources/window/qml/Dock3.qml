// The editor dock: the tabs (with the overflow menu or the mascots), the footer when it fits, the pair
// switch, the resize handle, the layout menu and the fold control.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

RowLayout {
    id: dock
    required property var view
    required property var desk
    required property StudioRegions3 regions
    property real windowWidth: 0
    property real windowHeight: 0
    property bool paired: false
    property int selected: 0
    property bool statusBelow: false
    property real editorHeight: 0  // the height in force before any drag
    readonly property bool en: view.studio ? view.studio.enMode : StudioLanguage.english
    // The width the dock is laid out in; the window's width less the column's margins.
    property real room: windowWidth
    // Which parts stand beside the tabs does not hang on the tab budget, so the first answer tells what
    // they take; the tabs get what is left once the status row has its least width, so the row never asks
    // for more than the window.
    readonly property var parts: regions.revision >= 0 ? regions.dock(windowWidth, windowHeight) : ({})
    readonly property real besideTabs: (parts.pairSwitch === true ? pairSwitch.implicitWidth + spacing : 0)
                                       + (parts.handle === true ? handle.implicitWidth + spacing : 0)
                                       + layoutButton.implicitWidth + spacing + foldButton.implicitWidth
    readonly property var d: regions.revision >= 0
                             ? regions.dock(windowWidth, windowHeight,
                                            room - besideTabs - 2 * spacing - footer.needed)
                             : ({})
    readonly property bool folded: view.folded
    readonly property string foldText: folded ? tr("展开编辑器", "Show editor") : tr("收起编辑器", "Hide editor")
    spacing: 5
    Layout.minimumHeight: 38

    function tr(zh, en) { return dock.en ? en : zh }
    function tabTitle(i) { const t = dock.regions.revision >= 0 ? dock.regions.editorTool(i) : {}; return t.title || "" }
    function tabSymbol(i) { return dock.view.symbols[i] || "" }
    function choose(i) {
        if (i === dock.selected) {
            dock.view.folded = !dock.view.folded
        } else {
            dock.desk.tab = i
            dock.view.folded = false
        }
    }
    function store(value) { dock.regions.setPreference(dock.windowWidth, dock.windowHeight, value) }

    // ---- Tabs ----
    // A row positioner inside the layout: it places tabs made while the window's own layout is running (a
    // resize from narrow to wide makes new ones then), which a nested layout would leave piled at its left.
    Item {
        id: tabRow
        objectName: "studio.tabs"
        implicitWidth: tabs.implicitWidth
        implicitHeight: Math.max(tabs.implicitHeight, 38)
        Layout.minimumHeight: 38
        Layout.preferredWidth: dock.statusBelow ? -1 : dock.d.rowWidth
        Layout.fillWidth: dock.statusBelow
        Row {
            id: tabs
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Repeater {
                model: dock.d.visible || []
                Pad {
                    required property int modelData
                    objectName: "studio.tab." + modelData
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    text: dock.tabTitle(modelData)
                    symbol: dock.d.symbols ? dock.tabSymbol(modelData) : ""
                    on: !dock.folded && modelData === dock.selected
                    h: 32
                    onClicked: dock.choose(modelData)
                }
            }
            Pad {
                id: more
                objectName: "studio.tabs.more"
                readonly property bool selectedHidden: (dock.d.hidden || []).indexOf(dock.selected) >= 0
                anchors.verticalCenter: parent.verticalCenter
                visible: (dock.d.hidden || []).length > 0
                text: dock.d.budget < 300 ? dock.tr("更多", "More")
                                          : (selectedHidden ? dock.tabTitle(dock.selected) : dock.tr("其他工具", "More tools"))
                symbol: "chevron.down"
                on: selectedHidden && !dock.folded
                h: 32
                onClicked: overflow.createObject(more).popup(more, 0, more.height)
            }
            Row {
                visible: dock.d.mascot === true
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Item { width: 6; height: 1 }
                CandyBuddy { kind: 1; width: 35; height: 35 }
                Symbol { anchors.verticalCenter: parent.verticalCenter; name: "music.note"; color: (Skin.skin, Skin.track(2)) }
                CandyBuddy { kind: 2; width: 35; height: 35 }
            }
        }
    }

    Footer3 {
        id: footer
        visible: !dock.statusBelow
        Layout.fillWidth: true
        room: dock.room - dock.besideTabs - 2 * dock.spacing - (dock.d.rowWidth || 0)
        view: dock.view
        desk: dock.desk
        regions: dock.regions
    }

    Pad {
        id: pairSwitch
        objectName: "studio.pair"
        visible: dock.d.pairSwitch === true
        text: dock.view.paired ? dock.tr("单栏", "Single pane") : dock.tr("并排混音", "Split mixer")
        symbol: dock.view.paired ? "rectangle" : "rectangle.split.2x1"
        on: dock.view.paired
        h: 32
        Accessible.description: dock.view.paired ? dock.tr("双栏", "Two panes") : dock.tr("单栏", "One pane")
        onClicked: dock.view.paired = !dock.view.paired
    }

    // ---- Resize handle ----
    Item {
        id: handle
        objectName: "studio.handle"
        visible: dock.d.handle === true
        enabled: dock.d.handleEnabled === true
        implicitWidth: 44
        implicitHeight: 38
        Accessible.role: Accessible.Slider
        Accessible.name: dock.tr("编辑区高度", "Editor height")
        Accessible.onIncreaseAction: dock.store(dock.regions.stepped(dock.editorHeight, true))
        Accessible.onDecreaseAction: dock.store(dock.regions.stepped(dock.editorHeight, false))
        ToolTip.visible: hover.hovered && !drag.active
        ToolTip.text: dock.tr("拖动调整高度，双击还原", "Drag to resize, double-click to reset")
        Handle3 {
            anchors.centerIn: parent
            active: dock.view.drag !== 0
            Rectangle {
                width: 34
                height: 4
                radius: 2
                color: dock.view.drag !== 0 ? Skin.accent : Skin.muted
            }
        }
        HoverHandler { id: hover }
        DragHandler {
            id: drag
            target: null
            xAxis.enabled: false
            dragThreshold: 2
            onTranslationChanged: if (active) dock.view.drag = translation.y
            onActiveChanged: {
                if (!active) {
                    dock.store(dock.regions.dragEnd(dock.editorHeight, dock.view.drag, dock.windowHeight))
                    dock.view.drag = 0
                }
            }
        }
        TapHandler {
            onDoubleTapped: dock.store(0)
        }
    }

    // ---- Layout menu ----
    Pad {
        id: layoutButton
        objectName: "studio.layout"
        symbol: "rectangle.split.1x2"
        h: 32
        Accessible.name: dock.tr("布局", "Layout")
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        onClicked: layoutMenu.popup(layoutButton, 0, layoutButton.height)
        Shortcut { sequence: "Ctrl+Shift+E"; enabled: layoutButton.enabled; onActivated: maximizeItem.triggered() }
        Menu {
            id: layoutMenu
            MenuItem {
                id: maximizeItem
                objectName: "studio.layout.maximize"
                text: !dock.view.maximized || dock.view.folded ? dock.tr("放大编辑器", "Maximize editor")
                                                               : dock.tr("显示音轨", "Show tracks")
                onTriggered: {
                    if (dock.view.folded) dock.view.maximized = true
                    else dock.view.maximized = !dock.view.maximized
                    dock.view.folded = false
                }
            }
            MenuItem {
                objectName: "studio.layout.reset"
                text: dock.tr("还原高度", "Reset height")
                onTriggered: {
                    dock.store(0)
                    dock.view.maximized = false
                    dock.view.folded = false
                }
            }
            MenuItem {
                text: dock.tr("紧凑音轨", "Compact tracks")
                checkable: true
                checked: dock.view.compactRows
                onTriggered: dock.view.compactRows = checked
            }
            MenuItem {
                text: dock.tr("窄混音通道", "Slim mixer strips")
                checkable: true
                checked: dock.view.slimMixer
                onTriggered: dock.view.slimMixer = checked
            }
        }
    }

    Pad {
        id: foldButton
        objectName: "studio.dock"
        symbol: dock.folded ? "chevron.up" : "chevron.down"
        h: 32
        Accessible.name: dock.foldText
        ToolTip.visible: hovered
        ToolTip.text: dock.foldText
        onClicked: dock.view.folded = !dock.view.folded
        Shortcut { sequence: "Ctrl+E"; enabled: foldButton.enabled; onActivated: dock.view.folded = !dock.view.folded }
    }

    Component {
        id: overflow
        ChoiceMenu3 {
            entries: (dock.d.hidden || []).map(i => ({ title: dock.tabTitle(i), request: String(i), enabled: true,
                                                        checked: i === dock.selected }))
            onChosen: request => {
                dock.desk.tab = Number(request)
                dock.view.folded = false
            }
            onClosed: destroy()
        }
    }
}
