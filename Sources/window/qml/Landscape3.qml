// The landscape arrangement for short wide windows: one control strip, then either the selected editor
// or the toolbar with the lane overview, then the footer.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell

Item {
    id: landscape
    required property var view
    required property var desk
    property var studio: null
    objectName: "studio.landscape"
    readonly property bool en: studio ? studio.enMode : StudioLanguage.english
    readonly property var l: regions.revision >= 0 ? regions.landscape(width, height) : ({})
    readonly property int tab: desk ? desk.tab : 0
    readonly property bool editing: view.editing

    function tr(zh, en) { return landscape.en ? en : zh }
    function tabTitle(i) { const t = regions.revision >= 0 ? regions.editorTool(i) : {}; return t.title || "" }

    StudioRegions3 {
        id: regions
        view: landscape.view
        accessibilityText: TextSize3.accessibility
    }
    // The window follows the skin.
    Component.onCompleted: regions.applyChrome(landscape)
    Connections {
        target: landscape.view
        function onSkinChanged() { regions.applyChrome(landscape) }
    }
    // Plays or stops; does nothing while a text field has the focus, nor under a view that covers the desk.
    Shortcut {
        sequence: "Space"
        enabled: landscape.enabled
        onActivated: regions.space(landscape)
    }

    // A change of the desk tab from any source shows the editor; so does closing the recording panel on the
    // audio tab.
    property string lastSheet: desk ? desk.sheet : ""
    Connections {
        target: landscape.desk
        function onTabChanged() { landscape.view.editing = true }
        function onSheetChanged() {
            if (landscape.lastSheet === "capture" && landscape.desk.sheet === "" && landscape.desk.tab === 4)
                landscape.view.editing = true
            landscape.lastSheet = landscape.desk.sheet
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 5

        // ---- The control strip ----
        Item {
            Layout.fillWidth: true
            implicitHeight: strip.implicitHeight + 18
            SkinCabinet { anchors.fill: parent; classical: true; band: true }
            RowLayout {
                id: strip
                anchors.fill: parent
                anchors.leftMargin: 11
                anchors.rightMargin: 11
                anchors.topMargin: 9
                anchors.bottomMargin: 9
                spacing: 5
                Transport3 {
                    compact: true
                    Layout.maximumWidth: 199
                    view: landscape.view
                    desk: landscape.desk
                    regions: regions
                }
                Item { Layout.fillWidth: true }
                Pad {
                    objectName: "studio.tracksSwitch"
                    text: landscape.tr("音轨", "Tracks")
                    symbol: "music.note.list"
                    on: !landscape.editing
                    h: 33
                    onClicked: landscape.view.editing = false
                }
                Pad {
                    objectName: "studio.mixerSwitch"
                    visible: landscape.l.mixerSwitch === true
                    text: landscape.tabTitle(2)
                    symbol: landscape.view.symbols[2] || ""
                    on: landscape.editing && landscape.tab === 2
                    h: 33
                    onClicked: {
                        landscape.desk.tab = 2
                        landscape.view.editing = true
                    }
                }
                Pad {
                    id: editorButton
                    objectName: "studio.editorMenu"
                    text: landscape.tr("编辑", "Editor")
                    symbol: landscape.editing ? (landscape.view.symbols[landscape.tab] || "") : "slider.horizontal.3"
                    on: landscape.editing
                    h: 33
                    Accessible.description: landscape.editing ? landscape.tabTitle(landscape.tab) : landscape.tr("音轨", "Tracks")
                    onClicked: editorMenu.createObject(editorButton).popup(editorButton, 0, editorButton.height)
                }
                Item { Layout.fillWidth: true }
                DirectoryButton3 { compact: true; view: landscape.view }
                ProjectMenu3 {
                    compact: true
                    view: landscape.view
                    regions: regions
                }
                ExportMenu3 {
                    visible: landscape.l.exports === true
                    compact: true
                    view: landscape.view
                    desk: landscape.desk
                }
                Pad {
                    objectName: "studio.instruments"
                    text: landscape.l.instrumentsTitle ? landscape.tr("乐器", "Instruments") : ""
                    symbol: "pianokeys"
                    on: true
                    h: 33
                    Accessible.name: landscape.tr("乐器演奏", "Play instruments")
                    onClicked: {
                        if (landscape.studio && landscape.studio.openInstruments)
                            landscape.studio.openInstruments(regions.focusedInstrument())
                        else
                            landscape.view.perform("tool:instruments")
                    }
                }
            }
        }

        // ---- The editor, or the toolbar with the lanes ----
        Flickable {
            objectName: "studio.editorView"
            visible: landscape.editing
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: landscape.l.editorHeight || 0
            boundsBehavior: contentHeight > height ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            EditorPanel3 {
                width: parent.width
                height: landscape.l.editorHeight || 0
                view: landscape.view
                desk: landscape.desk
                index: landscape.tab
            }
        }
        Toolbar3 {
            visible: !landscape.editing
            Layout.fillWidth: true
            barWidth: landscape.l.inner || 0
            view: landscape.view
            desk: landscape.desk
            regions: regions
        }
        RegisteredView3 {
            objectName: "studio.lanes"
            visible: !landscape.editing
            Layout.fillWidth: true
            Layout.fillHeight: true
            name: "LaneBook3"
            properties: ({ desk: landscape.desk || null, landscape: true, compactRows: false })
        }
        Footer3 {
            Layout.fillWidth: true
            room: landscape.width - 12
            view: landscape.view
            desk: landscape.desk
            regions: regions
        }
    }

    Component {
        id: editorMenu
        ChoiceMenu3 {
            entries: {
                let all = []
                if (landscape.editing) {
                    const t = regions.scoreTarget()
                    all.push({ title: t.undoTitle, request: "undo", enabled: t.canUndo === true })
                    all.push({ title: t.redoTitle, request: "redo", enabled: t.canRedo === true })
                    all.push({ separator: true })
                }
                for (let i = 0; i < 8; ++i)
                    all.push({ title: landscape.tabTitle(i), request: "tab:" + i, enabled: true,
                               checked: landscape.editing && i === landscape.tab })
                all.push({ separator: true })
                const names = regions.trackNames()
                const focused = landscape.desk ? landscape.desk.index : 0
                all.push({ title: landscape.tr("选择音轨", "Select track"), menu: true, enabled: true,
                           entries: names.map((n, i) => ({ title: n, request: "track:" + i, enabled: true,
                                                           checked: i === focused })) })
                return all
            }
            onChosen: request => {
                if (request === "undo") regions.step(false)
                else if (request === "redo") regions.step(true)
                else if (request.startsWith("tab:")) {
                    landscape.desk.tab = Number(request.slice(4))
                    landscape.view.editing = true
                } else if (request.startsWith("track:")) regions.focusTrack(Number(request.slice(6)))
            }
            onClosed: destroy()
        }
    }
}
