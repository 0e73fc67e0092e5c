// The production screen over the desk: the arrangement chosen by the window's size, the cards, the two
// full-window workspaces and the one modal sheet, the file importer and the alerts. Every control hands
// its request to `view.perform` (or `view.chooseTool`); regions and foreign sheets come from the view
// registry by name, shown as named placeholders until their libraries register them.
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Shell
import Quillmar.Desk

Item {
    id: screen
    required property WindowRoot3 root
    // The studio's quit guard, for the sheets that hold what a quit must not lose.
    property AudioTermination3 audioTermination3: null
    readonly property StudioViewModel3 view: view
    readonly property var desk: view.desk
    readonly property bool en: root.studio ? root.studio.enMode : StudioLanguage.english
    readonly property var cardViews: ({ script: "Script3", versions: "Versions3", loop: "LoopEditor3",
                                        learn: "LearningPath3" })
    // Each card kind's largest size (a height of 0 is free) and whether the card lays the panel colour behind it.
    readonly property var cardLimits: ({ script: { width: 930, height: 680 }, versions: { width: 700, height: 540 },
                                         loop: { width: 425, height: 0 }, learn: { width: 820, height: 640 },
                                         tools: { width: 1040, height: 840 } })
    function cardBackground(kind) { return kind === "versions" || kind === "loop" }
    // What each card's panel starts from. The learning path also gets the output device's unique id, its
    // related lesson's tab and instrument and the first-duet flag; it closes, opens ear practice and opens
    // a piece through the view (`closeSheet`, `earPracticeFromLearning`, `openLearningPiece`).
    function cardStart(kind) {
        const start = { view: view, desk: screen.desk }
        if (kind === "loop") {
            start.first = 0
            start.count = 1
        } else if (kind === "learn") {
            const learning = view.learningStart()
            for (const k in learning) start[k] = learning[k]
        }
        return start
    }
    readonly property var modalViews: ({ capture: "CapturePanel3", take: "TakeInsert3", insert: "InsertPanel3",
                                         assistant: "IdeaDesk3", rigCompare: "RigCompare3" })

    // Views of later libraries, by their registered names.
    readonly property string arrangementView: {
        // While a workspace covers the desk the arrangement keeps the size it had; when the cover goes, the
        // size of now decides again even if the window was resized under the cover.
        void view.coveredSize
        return view.landscape(content.width, content.height) ? "landscape" : "standard"
    }
    readonly property string noView: "none"

    objectName: "studioView3"
    Skin.skin: view.skin
    // Rounded type for every skin but classic and celadon.
    readonly property string design: (view.skin === "classic" || view.skin === "celadon") ? "system" : "rounded"

    StudioViewModel3 {
        id: view
        phase: screen.root.phase
    }

    Component.onCompleted: {
        screen.root.attach(view)
        view.appeared()
        // Made after its window's first frame (the window says so), the view makes at once what it defers.
        const window = screen.Window.window
        if (window && window.painted === true) view.paintedIn(window)
    }
    Component.onDestruction: view.disappeared()
    // The first frame is swapped on the render thread; the handler runs on this one, after it.
    Connections {
        target: screen.Window.window
        enabled: !view.painted
        function onFrameSwapped() { view.paintedIn(screen.Window.window) }
    }

    // The window's menu targets.
    EditFocus3 {
        key: EditFocus3.StudioMenu
        menu: view
        scene: true
    }
    EditFocus3 {
        key: EditFocus3.MusicEdits
        source: view.scoreCommands
        scene: true
    }

    // ---- Content ----------------------------------------------------------------------------------------
    Item {
        id: content
        anchors.fill: parent
        enabled: !view.coversDesk
        Accessible.ignored: view.coversDesk
        onWidthChanged: view.contentSize(width, height)
        onHeightChanged: view.contentSize(width, height)

        Rectangle {
            anchors.fill: parent
            visible: view.skin !== "classic"
            color: Skin.base
            Behavior on color { ColorAnimation { duration: Motion3.reduced ? 0 : 220 } }
        }
        Rectangle {
            anchors.fill: parent
            visible: view.skin === "classic"
            gradient: Gradient {
                GradientStop { position: 0; color: "#1C211D" }
                GradientStop { position: 0.5; color: "#100F0D" }
                GradientStop { position: 1; color: "#241914" }
            }
        }

        RegisteredView3 {
            id: arrangement
            anchors.fill: parent
            name: screen.arrangementView
            properties: ({ view: view, desk: screen.desk, studio: screen.root.studio })
        }

    }

    // While a workspace covers the desk.
    BehindWorkspace3 {
        covered: screen.desk && (screen.desk.sheet === "rig" || screen.desk.sheet === "strudel")
    }

    // ---- Cover: cards and workspaces -----------------------------------------------------------------
    StudioLayers3 {
        anchors.fill: parent
        key: view.coversDesk ? screen.desk.sheet : ""
        kind: view.coversDesk ? "panel" : "dismissal"
        enabled: view.coversDesk

        Item {
            id: cover
            width: screen.width
            height: screen.height
            visible: view.card !== ""

            // A card whose panel is not part of this build has nothing to close it from inside, so a tap
            // outside it or Escape closes it; a real panel keeps its own way out.
            readonly property bool panelMissing: view.card !== "" && view.card !== "tools"
                                                 && ViewRegistry3.names.indexOf(screen.cardViews[view.card] || "") < 0

            Rectangle {
                objectName: "studio.scrim"
                anchors.fill: parent
                color: "black"
                opacity: 0.43
                MouseArea {
                    anchors.fill: parent
                    onClicked: cover.panelMissing ? view.closeSheet() : view.scrimTapped()
                }
            }
            Shortcut {
                sequence: StandardKey.Cancel
                enabled: cover.visible && cover.panelMissing
                onActivated: view.closeSheet()
            }
            // A panel with no Escape of its own still closes on it: the card takes the keyboard as it opens
            // (the desk behind it is disabled), so the key comes up from the panel to here.
            Keys.onEscapePressed: view.closeSheet()
            onVisibleChanged: if (visible) forceActiveFocus()
            // A new panel, with its own state, each time a card opens: the model is rebuilt on every change.
            Repeater {
                model: view.card === "" ? [] : [view.card]
                delegate: cardFrame
            }
        }

        Rectangle {
            width: screen.width
            height: screen.height
            visible: view.card === "" && view.coversDesk
            color: Skin.base
            // The workspace takes the keyboard as it opens (the desk behind it is disabled); an Escape that
            // nothing inside it wanted leaves it.
            onVisibleChanged: if (visible) forceActiveFocus()
            Keys.onEscapePressed: workspace.patterns ? view.leavePatterns() : view.closeSheet()
            RegisteredView3 {
                id: workspace
                readonly property bool patterns: !(screen.desk && screen.desk.sheet === "rig")
                anchors.fill: parent
                // Made when a workspace first opens, not with the window, and kept from then on.
                property bool opened: false
                readonly property bool showing: view.card === "" && view.coversDesk
                onShowingChanged: if (showing) opened = true
                name: !opened && !showing ? screen.noView : patterns ? "StrudelPanel3" : "RigSheet3"
                properties: patterns ? ({ desk: screen.desk, view: view }) : ({ desk: screen.desk })
                // The pattern workspace works on the window's drafts; both workspaces leave through the window,
                // which writes the drafts before the pattern workspace closes.
                onItemChanged: {
                    const item = workspace.item
                    if (!item) return
                    if (workspace.patterns && item.workspace !== undefined) item.workspace = view.patterns
                    if (item.view !== undefined && item.view !== view) item.view = view
                    passPhase()
                }
                function passPhase() {
                    if (workspace.item && "scenePhase" in workspace.item) workspace.item.scenePhase = view.phase
                }
                Connections {
                    target: view
                    function onPhaseChanged() { workspace.passPhase() }
                }
                Connections {
                    target: workspace.item
                    ignoreUnknownSignals: true
                    function onLeave() { workspace.patterns ? view.leavePatterns() : view.closeSheet() }
                    function onClose() { workspace.patterns ? view.leavePatterns() : view.closeSheet() }
                    function onDismissed() { workspace.patterns ? view.leavePatterns() : view.closeSheet() }
                }
            }
        }
    }

    // The card frame: the panel at most as large as its kind allows, clipped to a 17-pt rounded
    // rectangle with a faint border, 8 pt of padding, and the card reveal.
    Component {
        id: cardFrame
        Item {
            id: frame
            required property string modelData
            readonly property var limit: screen.cardLimits[modelData] || { width: 0, height: 0 }
            readonly property Item panel: modelData === "tools" ? tools.item : foreign.item
            readonly property real freeHeight: panel && panel.implicitHeight > 0 ? panel.implicitHeight + 16 : 360

            objectName: "studio.card"
            x: (screen.width - width) / 2
            y: (screen.height - height) / 2
            width: Math.max(Math.min(limit.width, screen.width - 24), 0)
            height: Math.max(Math.min(limit.height > 0 ? limit.height : freeHeight, screen.height - 24), 0)
            Accessible.role: Accessible.Dialog
            // Taps inside the card never reach the scrim.
            MouseArea { anchors.fill: parent }

            Reveal3 { id: reveal; x: 0; y: 14; card: true }
            transform: reveal.shift
            opacity: 0
            scale: 0.982
            states: State {
                name: "Shown"
                PropertyChanges { target: frame; opacity: 1; scale: 1 }
                PropertyChanges { target: reveal.shift; x: 0; y: 0 }
            }
            transitions: reveal.enter
            Component.onCompleted: { reveal.shift.y = 14; state = "Shown" }

            Rectangle {
                id: clipShape
                anchors.fill: parent
                radius: 17
                color: screen.cardBackground(frame.modelData) ? Skin.panel : "transparent"
                clip: true

                Loader {
                    id: tools
                    anchors.fill: parent
                    anchors.margins: 8
                    active: frame.modelData === "tools"
                    sourceComponent: ToolDirectory3 {
                        desk: screen.desk
                        view: screen.view
                    }
                }
                RegisteredView3 {
                    id: foreign
                    anchors.fill: parent
                    anchors.margins: 8
                    visible: frame.modelData !== "tools"
                    name: frame.modelData === "tools" ? screen.noView : (screen.cardViews[frame.modelData] || screen.noView)
                    properties: screen.cardStart(frame.modelData)
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 17
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(Skin.muted.r, Skin.muted.g, Skin.muted.b, 0.3)
            }
        }
    }

    // What the last action says (a save, an export, a version), for a moment over the arrangement and any
    // card: not every arrangement shows the footer that keeps it, and the person looks at the work.
    StudioRegions3 {
        id: noticeRegions
        view: view
    }
    Notice3 {
        id: notice
        objectName: "studio.notice"
        design: screen.design
        Connections {
            target: screen.desk
            function onHintChanged() { notice.show(noticeRegions.hintText()) }
        }
    }

    // The dialogs and file panels: no frame shows them before they are asked for, so they are made once
    // the view is on screen whole.
    Loader {
        id: dialogs
        active: view.readable
        sourceComponent: Item {
            // A file panel asked for before they were made opens now.
            Component.onCompleted: {
                if (!screen.desk) return
                if (screen.desk.importing) importWatch.onImportingChanged()
                if (screen.desk.saving) saveWatch.onSavingChanged()
            }

            // ---- The one modal sheet ---------------------------------------------------------------------------
            // Each panel sizes itself; the dialog only bounds it by the window. Escape, like every dismissal,
            // writes none back through the sheet binding.
            Dialog {
                id: modal
                objectName: "studio.modal"
                readonly property string kind: view.modalSheet
                readonly property bool emptyTake: kind === "take" && view.emptyTakeSheet
                readonly property Item panel: body.item
                parent: Overlay.overlay
                modal: true
                anchors.centerIn: parent
                padding: emptyTake ? 12 : 0
                topPadding: padding
                width: Math.min(screen.width - 40, Math.max(panel && panel.implicitWidth > 0 ? panel.implicitWidth : 0,
                                                             kind === "preferences" ? 464 : 360) + 2 * padding)
                height: Math.min(screen.height - 40, Math.max(panel && panel.implicitHeight > 0 ? panel.implicitHeight : 0,
                                                              kind === "preferences" ? 520 : emptyTake ? 0 : 240)
                                                     + (kind === "preferences" ? 44 : 0) + 2 * padding)
                visible: kind !== ""
                // A panel that must not be dismissed now (a recording under way, takes not kept) holds Escape back.
                closePolicy: panel && panel.held ? Popup.NoAutoClose : Popup.CloseOnEscape
                onClosed: view.writeModalSheet("")
                background: Rectangle { color: Skin.base; radius: 14 }

                header: Item {
                    visible: modal.kind === "preferences"
                    implicitHeight: visible ? 44 : 0
                    Label {
                        anchors.centerIn: parent
                        text: screen.en ? "Settings" : "设置"
                        color: Skin.titleInk
                        font: Fonts.font(screen.design, "semibold", 15)
                    }
                    Button {
                        objectName: "settings.done"
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen.en ? "Done" : "完成"
                        onClicked: view.closeSheet()
                    }
                }

                Loader {
                    id: body
                    anchors.fill: parent
                    // Made afresh at every opening, from the state of that moment.
                    active: modal.kind !== ""
                    sourceComponent: modal.kind === "preferences" ? preferencesSheet
                                     : modal.emptyTake ? closeOnly
                                     : foreignSheet
                }
            }
            Component {
                id: preferencesSheet
                Item {
                    // The sheet's own history, apart from the settings window's.
                    StudioPreferences3 { id: sheetPreferences; studio: screen.root.studio }
                    StudioPreferencesForm3 {
                        anchors.fill: parent
                        preferences: sheetPreferences
                    }
                }
            }
            Component {
                id: closeOnly
                Item {
                    implicitWidth: closeButton.implicitWidth
                    implicitHeight: closeButton.implicitHeight
                    Button {
                        id: closeButton
                        objectName: "studio.take.close"
                        anchors.centerIn: parent
                        text: screen.en ? "Close" : "关闭"
                        onClicked: view.closeSheet()
                    }
                }
            }
            Component {
                id: foreignSheet
                Item {
                    id: host
                    objectName: "studio.modal.sheet"
                    readonly property string name: screen.modalViews[modal.kind] || ""
                    // Only what each panel takes, so a registered panel never meets a property it lacks.
                    readonly property var start: {
                        const all = view.sheetStart()
                        const keys = { capture: ["desk"],
                                       // The take sheet reads its take, revision, cursor and bar itself as it opens.
                                       take: ["studio", "desk"],
                                       // The insert panel finds the focused track itself and closes through the view.
                                       insert: ["desk", "view"],
                                       assistant: ["studio", "desk"],
                                       rigCompare: ["desk", "view"] }[modal.kind] || []
                        const out = {}
                        for (const k of keys) out[k] = all[k]
                        // The recording sheet's routing sheet puts its session under the studio's guard.
                        if (modal.kind === "capture") out.audioTermination3 = screen.audioTermination3
                        return out
                    }
                    implicitWidth: panel.implicitWidth
                    implicitHeight: panel.implicitHeight
                    readonly property bool held: panel.item !== null && panel.item.canDismiss === false
                    // A panel nobody registered yet shows its placeholder, under its name.
                    RegisteredView3 {
                        id: panel
                        anchors.fill: parent
                        name: host.name
                        properties: host.start
                        // A panel that closes itself says so; that dismissal is written back like Escape.
                        Connections {
                            target: panel.item
                            ignoreUnknownSignals: true
                            function onDismissed() { view.writeModalSheet("") }
                        }
                    }
                }
            }

            // ---- Files -----------------------------------------------------------------------------------------
            StudioFileDialog3 {
                id: importer
                objectName: "studio.importer"
                title: screen.en ? "Open" : "打开"
                fileMode: FileDialog.OpenFile
                // A "#" or "%" in a name stays escaped in the URL's text; the path is its decoded form.
                onAccepted: view.importFinished(decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, "")), "")
                onRejected: view.importFinished("", "")
            }
            Connections {
                id: importWatch
                target: screen.desk
                function onImportingChanged() {
                    if (!screen.desk.importing) return
                    // A project is any file; otherwise audio first, then any file.
                    const all = screen.en ? "All files (*)" : "所有文件 (*)"
                    importer.nameFilters = view.importsProject()
                        ? [all]
                        : [(screen.en ? "Audio" : "音频") + " (*.wav *.aif *.aiff *.flac *.mp3 *.m4a *.aac *.caf *.ogg)", all]
                    importer.open()
                }
            }

            // The one save panel writes the bytes; the window only takes its result.
            ExportFile3Dialog {
                id: exporter
                item: screen.desk ? screen.desk.output : undefined
                onCancellation: view.exportFinished("", "")
                onCompletion: (location, error) => {
                    const path = decodeURIComponent(location.toString())
                    view.exportFinished(error === "" ? path.substring(path.lastIndexOf("/") + 1) : "", error)
                }
            }
            Connections {
                id: saveWatch
                target: screen.desk
                function onSavingChanged() {
                    if (!screen.desk.saving) return
                    exporter.defaultFilename = screen.desk.filenameValue()
                    exporter.folder = view.exportFolder()
                    exporter.isPresented = true
                }
            }

            // ---- Alerts ----------------------------------------------------------------------------------------
            Dialog {
                id: errorAlert
                objectName: "studio.error"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                visible: screen.desk ? screen.desk.error !== "" : false
                title: screen.en ? "Check your project" : "请检查工程"
                // A fixed width, so a long message wraps instead of widening the alert.
                width: Math.min(screen.width - 40, 460)
                contentItem: Label {
                    text: screen.desk ? StudioLanguage.status(screen.desk.error, StudioLanguage.english) : ""
                    wrapMode: Text.Wrap
                }
                footer: DialogButtonBox {
                    Pad {
                        objectName: "studio.error.ok"
                        text: screen.en ? "OK" : "好"
                        on: true
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                }
                onClosed: view.dismissError()
            }

            Dialog {
                id: renameAlert
                objectName: "studio.rename"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                focus: true
                width: Math.min(screen.width - 40, implicitWidth)
                visible: view.rename > 0
                title: view.rename === 1 ? (screen.en ? "Project name" : "作品名称") : (screen.en ? "Track name" : "音轨名称")
                TextField {
                    objectName: "studio.rename.field"
                    focus: true
                    // The dialog takes its width from the field's, and the field fills the dialog.
                    implicitWidth: 280
                    width: parent ? parent.width : implicitWidth
                    placeholderText: screen.en ? "Name" : "名称"
                    text: view.name
                    onTextEdited: view.name = text
                    // Return names as OK does; Escape closes the sheet as Cancel does.
                    onAccepted: renameAlert.accept()
                }
                footer: DialogButtonBox {
                    Button {
                        text: screen.en ? "Cancel" : "取消"
                        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    }
                    Button {
                        text: screen.en ? "OK" : "确定"
                        DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    }
                }
                onAccepted: view.commitRename()
                onClosed: view.renameDismissed()
            }

            Dialog {
                id: removeConfirmation
                objectName: "studio.remove"
                parent: Overlay.overlay
                anchors.centerIn: parent
                modal: true
                visible: view.pendingDelete
                title: screen.en ? "Remove the selected track and its clips?" : "移除所选轨及其片段？"
                footer: DialogButtonBox {
                    Button {
                        text: screen.en ? "Cancel" : "取消"
                        DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    }
                    Button {
                        text: screen.en ? "Remove track" : "移除当前音轨"
                        DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                        onClicked: { view.confirmRemove(); removeConfirmation.close() }
                    }
                }
                onRejected: view.pendingDelete = false
            }
        }
    }
}
