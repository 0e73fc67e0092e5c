// The standard arrangement: header, toolbar, first-piece invitation, lane overview, editor dock, editor
// area and footer, sized by the layout model for this window.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

Item {
    id: standard
    required property var view
    required property var desk
    property var studio: null
    objectName: "studio.standard"
    readonly property bool en: studio ? studio.enMode : StudioLanguage.english
    readonly property var s: regions.revision >= 0 ? regions.standard(width, height, laneShare, laneNeed) : ({})
    // The lanes fill what the editor area leaves them, so the two together take the same height whatever
    // the editor's; the lanes' rows tell what they need of it. The share is read once the column has laid
    // itself out, since the editor's height it decides lays the column out again.
    property real laneShare: 0
    function measureLanes() {
        laneShare = view && !view.folded && !view.maximized ? lanes.height + area.height : 0
    }
    readonly property real laneNeed: lanes.item && lanes.item.contentNeed !== undefined ? lanes.item.contentNeed : 0

    StudioRegions3 {
        id: regions
        view: standard.view
        accessibilityText: TextSize3.accessibility
    }
    // The window follows the skin.
    Connections {
        target: standard.view
        function onSkinChanged() { regions.applyChrome(standard) }
    }
    // Folding and unfolding move the editor area's height along the frame's curves (dismissal when it
    // folds, panel when it opens); every other change of its height, a window resize or a handle drag,
    // follows at once. Under reduced motion nothing moves.
    readonly property real areaTarget: s.editorArea === true && s.maximizedOpen !== true ? (s.liveHeight || 0) : 0
    property real areaHeight: 0
    property bool lastFolded: false
    onAreaTargetChanged: place()
    function place() {
        const folded = !!(standard.view && standard.view.folded)
        const fold = folded !== standard.lastFolded
        standard.lastFolded = folded
        if (fold && !Motion3.reduced) {
            areaMotion.stop()
            areaMotion.kind = folded ? "dismissal" : "panel"
            areaMotion.from = standard.areaHeight
            areaMotion.to = standard.areaTarget
            areaMotion.start()
        } else if (!areaMotion.running || !fold) {
            areaMotion.stop()
            standard.areaHeight = standard.areaTarget
        }
    }
    Motion3Number { id: areaMotion; target: standard; property: "areaHeight" }
    Component.onCompleted: {
        standard.lastFolded = !!(standard.view && standard.view.folded)
        standard.areaHeight = standard.areaTarget
        regions.applyChrome(standard)
    }

    // Plays or stops; does nothing while a text field has the focus, nor under a view that covers the desk.
    Shortcut {
        sequence: "Space"
        enabled: standard.enabled
        onActivated: regions.space(standard)
    }

    // The least height the stack holds every child in: the lanes at their least, the editor area at the
    // model's height. A window lower than that keeps every figure and scrolls the column instead of
    // pushing the editor's last rows out of the window.
    function leastHeight() {
        const rows = [[header, header.Layout.minimumHeight], [toolbar, toolbar.Layout.minimumHeight],
                      [invitation, invitation.Layout.minimumHeight], [lanes, lanes.Layout.minimumHeight],
                      [dock, dock.Layout.minimumHeight], [area, 0], [footer, footer.Layout.minimumHeight]]
        let sum = 8, shown = 0
        for (const [child, least] of rows) {
            if (!child.visible) continue
            ++shown
            if (child === lanes) sum += least
            else if (child === area) sum += standard.s.maximizedOpen ? (standard.s.liveHeight || 0) : standard.areaHeight
            else sum += Math.max(child.implicitHeight, least)
        }
        return sum + stack.spacing * Math.max(shown - 1, 0)
    }
    Flickable {
        id: column
        objectName: "studio.column"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, standard.leastHeight())
        readonly property bool overflows: contentHeight > height + 0.5
        // The wheel and the bar scroll it; a drag stays with the lanes, the handle and the editors.
        interactive: false
        clip: overflows
        boundsBehavior: Flickable.StopAtBounds
        onOverflowsChanged: if (!overflows) contentY = 0
        ScrollBar.vertical: ScrollBar { policy: column.overflows ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        WheelHandler {
            enabled: column.overflows
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => {
                const dy = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 40
                column.contentY = Math.max(0, Math.min(column.contentY - dy, column.contentHeight - column.height))
            }
        }
        ColumnLayout {
            id: stack
            x: 6
            y: 4
            width: column.width - 12
            height: column.contentHeight - 8
            spacing: 4

            Header3 {
                id: header
                Layout.fillWidth: true
                view: standard.view
                desk: standard.desk
                regions: regions
                small: standard.s.small === true
                showBrand: standard.s.showBrand === true
                compact: standard.s.compact === true
                centered: standard.s.centered === true
                toolbarWidth: standard.s.headerToolbarWidth || 0
            }
            Toolbar3 {
                id: toolbar
                visible: standard.s.toolbarRow === true
                Layout.fillWidth: true
                barWidth: standard.s.toolbarWidth || 0
                view: standard.view
                desk: standard.desk
                regions: regions
            }
            Invitation3 {
                id: invitation
                visible: standard.s.invitation === true
                Layout.fillWidth: true
                view: standard.view
                desk: standard.desk
                studio: standard.studio
            }
            RegisteredView3 {
                id: lanes
                objectName: "studio.lanes"
                visible: standard.s.laneOverview === true
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 78
                name: "LaneBook3"
                // Back from a maximized editor, the lanes come in from 6 above.
                transform: Translate { id: lanesShift }
                onVisibleChanged: if (visible && !Motion3.reduced) lanesIn.restart()
                ParallelAnimation {
                    id: lanesIn
                    Motion3Number { target: lanes; property: "opacity"; from: 0; to: 1; kind: "panel" }
                    Motion3Number { target: lanesShift; property: "y"; from: -6; to: 0; kind: "panel" }
                }
                onHeightChanged: Qt.callLater(standard.measureLanes)
                // The view's scene values may arrive after the lanes are made, so the row size follows below.
                properties: ({ desk: standard.desk || null, landscape: false,
                               compactRows: !!(standard.view && standard.view.compactRows) })
                Binding {
                    target: lanes.item
                    property: "compactRows"
                    value: !!(standard.view && standard.view.compactRows)
                    when: lanes.registered && lanes.item !== null
                }
                Binding {
                    target: lanes.item
                    property: "desk"
                    value: standard.desk || null
                    when: lanes.registered && lanes.item !== null
                }
            }
            Dock3 {
                id: dock
                Layout.fillWidth: true
                view: standard.view
                desk: standard.desk
                regions: regions
                windowWidth: standard.width
                windowHeight: standard.height
                room: stack.width
                paired: standard.s.pairedLayout === true
                selected: standard.s.selected || 0
                statusBelow: standard.s.statusBelow === true
                editorHeight: standard.s.editorHeight || 0
            }
            Item {
                id: area
                objectName: "studio.editorArea"
                onHeightChanged: Qt.callLater(standard.measureLanes)
                visible: standard.s.editorArea === true || areaMotion.running
                clip: areaMotion.running
                Layout.fillWidth: true
                Layout.fillHeight: standard.s.maximizedOpen === true
                Layout.preferredHeight: standard.s.maximizedOpen ? -1 : standard.areaHeight
                Layout.minimumHeight: standard.s.maximizedOpen ? 0 : standard.areaHeight
                Layout.maximumHeight: standard.s.maximizedOpen ? 100000 : standard.areaHeight
                // While it folds or opens the panels keep their full height under the clip, so they are not laid
                // out again on every frame.
                readonly property real panelHeight: Math.max((areaMotion.running ? Math.max(areaMotion.from, areaMotion.to)
                                                                                 : area.height) - 10, 0)
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 5
                    spacing: 10
                    EditorPanel3 {
                        view: standard.view
                        desk: standard.desk
                        index: standard.s.selected || 0
                        width: standard.s.pairedLayout ? standard.s.pairedWidth : area.width
                        height: area.panelHeight
                    }
                    EditorPanel3 {
                        visible: standard.s.pairedLayout === true
                        view: standard.view
                        desk: standard.desk
                        index: 2
                        width: visible ? Math.max(area.width - standard.s.pairedWidth - 10, 0) : 0
                        height: area.panelHeight
                    }
                }
            }
            Footer3 {
                id: footer
                visible: standard.s.footerBelow === true
                Layout.fillWidth: true
                room: stack.width
                view: standard.view
                desk: standard.desk
                regions: regions
            }
        }
    }
}
