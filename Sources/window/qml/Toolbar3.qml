// The toolbar row: learning centre, new track, loop, track menu, blueprint, plug-ins, import, versions,
// undo and redo, zoom and the overflow menu, each present by width. Undo, redo and zoom act directly;
// every other control is a request through the dispatcher.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

RowLayout {
    id: bar
    required property var view
    required property var desk
    required property StudioRegions3 regions
    property real barWidth: width
    readonly property bool en: StudioLanguage.english
    // The controls present at this width. The width can change while the window lays itself out, and a
    // row whose children come and go inside that pass keeps the old places (a gap where a button was, a
    // button that never comes back), so the set is taken after the pass.
    property var t: ({})
    function refresh() { t = regions.toolbar(barWidth) }
    Component.onCompleted: refresh()
    onBarWidthChanged: Qt.callLater(refresh)
    Connections {
        target: bar.regions
        function onChanged() { Qt.callLater(bar.refresh) }
    }
    readonly property var history: desk ? desk.historyFeedback : null
    readonly property var target: regions.revision >= 0 && desk && desk.historyFeedback.undo + desk.historyFeedback.redo >= 0
                                  ? regions.scoreTarget() : ({})
    readonly property bool canUndo: target.canUndo === true
    readonly property bool canRedo: target.canRedo === true
    spacing: t.spacing || 7
    Layout.minimumHeight: 35

    function tr(zh, en) { return bar.en ? en : zh }

    ToolDirectoryModel3 { id: lists; desk: bar.desk }

    Pad {
        objectName: "studio.learn"
        text: bar.t.learnTitle ? bar.tr("学习", "Learn") : ""
        symbol: "book"
        h: 30
        Accessible.name: bar.tr("学习中心", "Learning center")
        onClicked: bar.view.perform("tool:learn")
        Shortcut { sequence: "Ctrl+Shift+L"; onActivated: bar.view.perform("tool:learn") }
    }
    Pad {
        objectName: "studio.addTrack"
        text: bar.tr("新音轨", "New track")
        symbol: "plus"
        on: true
        h: 30
        enabled: bar.t.addTrack === true
        onClicked: addMenu.createObject(this).popup(this, 0, height)
    }
    Pad {
        objectName: "studio.loop"
        visible: bar.t.loop === true
        text: bar.t.loopTitle ? bar.tr("循环", "Loop") : ""
        symbol: "repeat"
        on: bar.t.loopLit === true
        h: 30
        Accessible.name: bar.tr("循环", "Loop")
        onClicked: bar.view.perform("tool:loop")
    }
    Pad {
        objectName: "studio.trackMenu"
        visible: bar.t.trackMenu === true
        text: bar.tr("音轨", "Track")
        symbol: "music.note.list"
        h: 30
        onClicked: trackMenu.createObject(this).popup(this, 0, height)
    }
    Pad {
        objectName: "studio.blueprint"
        text: bar.t.blueprintTitle ? bar.tr("蓝图", "Blueprint") : ""
        symbol: "point.3.connected.trianglepath.dotted"
        h: 30
        Accessible.name: bar.tr("效果器蓝图", "Effects blueprint")
        ToolTip.visible: hovered
        ToolTip.text: bar.tr("蓝图", "Blueprint")
        onClicked: bar.view.perform("tool:blueprint")
    }
    Pad {
        objectName: "studio.units"
        visible: bar.t.units === true
        text: "LV2"
        symbol: "puzzlepiece.extension"
        on: bar.t.unitsLit === true
        h: 30
        onClicked: bar.view.perform("tool:units")
    }
    Pad {
        objectName: "studio.importAudio"
        visible: bar.t.importAudio === true
        text: bar.tr("导入音频", "Import audio")
        symbol: "waveform.badge.plus"
        h: 30
        onClicked: bar.view.perform("tool:importAudio")
    }
    Pad {
        objectName: "studio.versions"
        visible: bar.t.versions === true
        text: bar.tr("版本", "Versions")
        symbol: "clock.arrow.circlepath"
        h: 30
        onClicked: bar.view.perform("tool:versions")
    }
    Item { Layout.fillWidth: true }
    Pad {
        objectName: "studio.undo"
        symbol: ""
        h: 30
        enabled: bar.canUndo
        Accessible.name: bar.target.undoTitle || ""
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        onClicked: bar.regions.step(false)
        HistoryArrow3 {
            anchors.centerIn: parent
            z: 2
            opacity: parent.enabled ? 1 : 0.4
            color: Skin.isLight ? "#202739" : "white"
            name: "arrow.uturn.backward"
            step: bar.history ? bar.history.undo : 0
        }
    }
    Pad {
        objectName: "studio.redo"
        visible: bar.t.redo === true
        h: 30
        enabled: bar.canRedo
        Accessible.name: bar.target.redoTitle || ""
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        onClicked: bar.regions.step(true)
        HistoryArrow3 {
            anchors.centerIn: parent
            z: 2
            opacity: parent.enabled ? 1 : 0.4
            color: Skin.isLight ? "#202739" : "white"
            name: "arrow.uturn.forward"
            step: bar.history ? bar.history.redo : 0
        }
    }
    Pad {
        objectName: "studio.zoomOut"
        visible: bar.t.zoom === true
        symbol: "minus.magnifyingglass"
        h: 30
        enabled: bar.view.zoom !== 1
        Accessible.name: bar.tr("缩小", "Zoom out")
        onClicked: bar.view.zoom = bar.regions.zoomOut(bar.view.zoom)
    }
    Text {
        objectName: "studio.zoom"
        visible: bar.t.zoom === true
        text: "×" + bar.view.zoom
        color: Skin.accent
        font: Fonts.font("monospaced", "regular", 11)
    }
    Pad {
        objectName: "studio.zoomIn"
        visible: bar.t.zoom === true
        symbol: "plus.magnifyingglass"
        h: 30
        enabled: bar.regions.revision >= 0 && bar.regions.canZoomIn(bar.view.zoom)
        Accessible.name: bar.tr("放大", "Zoom in")
        onClicked: bar.view.zoom = bar.regions.zoomIn(bar.view.zoom)
    }
    Pad {
        objectName: "studio.overflow"
        visible: bar.t.overflow === true
        symbol: "ellipsis.circle"
        h: 30
        Accessible.name: bar.tr("音轨操作", "Track actions")
        onClicked: overflowMenu.createObject(this).popup(this, 0, height)
    }

    // Menus are made anew for every opening, over the project as it is then.
    Component {
        id: addMenu
        ChoiceMenu3 {
            entries: {
                const all = lists.menu("tracks")
                return all.length > 0 ? all[0].entries : []
            }
            onChosen: request => bar.view.perform(request)
            onClosed: destroy()
        }
    }
    Component {
        id: trackMenu
        ChoiceMenu3 {
            entries: {
                const all = lists.menu("tracks").slice(1)
                if (bar.t.compareRigs)
                    all.unshift({ title: bar.tr("效果器对比", "Compare rigs"), request: "tool:compare", enabled: true })
                return all
            }
            onChosen: request => bar.view.perform(request)
            onClosed: destroy()
        }
    }
    Component {
        id: overflowMenu
        ChoiceMenu3 {
            entries: [{ title: bar.target.redoTitle || "", request: "redo", enabled: bar.canRedo },
                      { separator: true }].concat(lists.menu("tracks").slice(1))
            onChosen: request => request === "redo" ? bar.regions.step(true) : bar.view.perform(request)
            onClosed: destroy()
        }
    }
}
