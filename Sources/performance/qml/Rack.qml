// The performance desk: the first screen of the studio window. It owns the keyboard focus (the computer
// keyboard plays the selected stage track), lays out the stage column from the window's size, hosts the
// instrument stage, and presents the stage's panels, alert, importer, exporter and busy state.
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Window
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Desk
import Quillmar.Performance

Control {
    id: root
    objectName: "Rack"
    property QtObject studio
    // The window's scene phase as the window root maps it: 0 active, 1 inactive, 2 background.
    property int scenePhase: 0
    readonly property alias model: rack
    // The registry name of no view: the panel host unloads what it showed.
    readonly property string noPanel: "none"
    readonly property bool english: studio ? studio.enMode : false
    readonly property string skin: rack.skin
    readonly property bool lightScheme: skin === "rose" || skin === "sky" || skin === "mint"
    readonly property color ink: skin === "classic" ? "#FFEFD5" : lightScheme ? "#202739" : "white"
    readonly property string sheetWord: studio ? studio.sheet : ""
    readonly property bool blueprint: sheetWord === "blueprint"
    readonly property bool practising: rack.practising
    readonly property bool busy: studio ? studio.busy : false
    property bool focused: false

    Skin.skin: skin
    padding: 0
    font: Fonts.font(rack.headingDesign, "medium", 13)
    palette.windowText: ink
    palette.text: ink
    palette.buttonText: ink
    // The tint: the skin's accent, none with the classic skin.
    Binding on palette.highlight {
        when: root.skin !== "classic"
        value: Skin.accent
    }

    RackModel3 {
        id: rack
        studio: root.studio
        width: root.width
        height: root.height
    }

    Connections {
        target: root.studio
        function onSheetChanged() {
            if (root.studio.sheet !== "") rack.releaseKeyboard()
            else desk.forceActiveFocus()
        }
        function onModeChanged() {
            if (root.studio.mode !== 0) rack.leavePractice()
        }
    }

    onScenePhaseChanged: if (scenePhase !== 0) rack.sceneLeft(scenePhase === 2)
    onSkinChanged: rack.applyPalette(root.Window.window, root.skin)
    Component.onDestruction: rack.disappeared()

    // Background: the skin's base, and the classic skin's wooden strips down both sides.
    background: Item {
        Rectangle {
            anchors.fill: parent
            color: Skin.base
            Behavior on color { Motion3Color { kind: "palette" } }
        }
        Repeater {
            model: root.skin === "classic" ? 2 : 0
            Rectangle {
                required property int index
                objectName: "wood"
                width: 7
                height: root.height
                x: index === 0 ? 0 : root.width - 7
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: rack.classical ? "#351804" : "#331212" }
                    GradientStop { position: rack.classical ? 0.2 : 0.25; color: rack.classical ? "#7B4221" : "#8F3829" }
                    GradientStop { position: rack.classical ? 0.4 : 0.5; color: rack.classical ? "#B6753D" : "#571816" }
                    GradientStop { position: rack.classical ? 0.6 : 0.75; color: rack.classical ? "#512714" : "#311214" }
                    GradientStop { position: rack.classical ? 0.8 : 1; color: rack.classical ? "#764221" : "#B48A53" }
                    GradientStop { position: 1; color: rack.classical ? "#291308" : "#B48A53" }
                }
            }
        }
    }

    FocusScope {
        id: desk
        objectName: "desk"
        anchors.fill: parent
        focus: true
        activeFocusOnTab: false
        enabled: !root.busy && !root.blueprint
        Accessible.ignored: root.blueprint
        Keys.onPressed: event => {
            if (event.isAutoRepeat) { event.accepted = true; return }
            event.accepted = rack.handleKey(event.text, event.key, true, false, event.modifiers)
        }
        Keys.onReleased: event => {
            if (event.isAutoRepeat) { event.accepted = true; return }
            event.accepted = rack.handleKey(event.text, event.key, false, false, event.modifiers)
        }
        onActiveFocusChanged: {
            root.focused = activeFocus
            if (!activeFocus) rack.focusLost()
        }

        Flickable {
            id: workspace
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(column.implicitHeight + 2 * rack.columnPadding, rack.fillHeight ? root.height : 0)
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: column
                x: (root.width - rack.columnWidth) / 2
                y: rack.columnPadding
                width: rack.columnWidth
                height: rack.fillHeight ? root.height - 2 * rack.columnPadding : implicitHeight
                spacing: 8

                Pad {
                    objectName: "stage.audio"
                    visible: root.studio ? root.studio.silent : false
                    Layout.alignment: Qt.AlignHCenter
                    text: root.english ? "No audio output · Tap to reconnect" : "音频设备未就绪 · 当前静音，点击重连"
                    symbol: "speaker.slash.fill"
                    h: 18
                    onClicked: rack.reconnectAudio()
                }

                RackTop {
                    visible: !root.practising && (root.studio ? !root.studio.full : true)
                    Layout.fillWidth: true
                    rack: root.model
                    studio: root.studio
                }

                // The stage column on the skin's cabinet.
                Item {
                    id: stageColumn
                    objectName: "stageColumn"
                    Layout.fillWidth: true
                    Layout.fillHeight: rack.fillHeight
                    readonly property real padX: rack.compactStage ? 6 : 11
                    readonly property real padY: rack.compactStage ? 2 : 9
                    implicitHeight: stack.implicitHeight + 2 * padY
                    SkinCabinet {
                        anchors.fill: parent
                        classical: rack.classical
                    }
                    ColumnLayout {
                        id: stack
                        x: stageColumn.padX
                        y: stageColumn.padY
                        width: stageColumn.width - 2 * stageColumn.padX
                        height: rack.fillHeight ? stageColumn.height - 2 * stageColumn.padY : implicitHeight
                        spacing: rack.compactStage ? 2 : 7

                        // 1. The control row: the compact strip, or the narrow row.
                        RackCompact {
                            visible: !root.practising && rack.compactFocus
                            Layout.alignment: Qt.AlignHCenter
                            rack: root.model
                            studio: root.studio
                            rows: rack.rows
                            stripWidth: root.width
                            focusedKeys: rack.focusEnabled
                        }
                        RowLayout {
                            objectName: "narrowRow"
                            visible: !root.practising && !rack.compactFocus && rack.narrow
                            Layout.fillWidth: true
                            RackBack { rack: root.model; studio: root.studio }
                            Item { Layout.fillWidth: true }
                            RackFocus {
                                visible: rack.canFocus
                                rack: root.model
                                studio: root.studio
                                focusOn: rack.focusEnabled
                                iconOnly: root.width < 380
                            }
                            RackNotesOff { visible: rack.focusEnabled; rack: root.model; studio: root.studio; size: 32 }
                            RackLanguage {
                                visible: !rack.focusEnabled && root.studio && root.studio.full && !rack.canFocus
                                rack: root.model
                                studio: root.studio
                            }
                            SkinChooser {
                                visible: !rack.focusEnabled && root.studio && root.studio.full
                                skin: rack.skin
                                english: root.english
                                compact: true
                                onChosen: skin => rack.skin = skin
                            }
                            RackLibrary {
                                visible: !rack.focusEnabled && root.studio && root.studio.full
                                rack: root.model
                                studio: root.studio
                            }
                        }
                        // 2. The stage controls, or the practice panel.
                        RackControls {
                            visible: !root.practising && !rack.focusEnabled && !rack.compactFocus
                            Layout.fillWidth: true
                            rack: root.model
                            studio: root.studio
                            rows: rack.rows
                            narrow: rack.narrow
                        }
                        RegisteredView3 {
                            objectName: "practiceLayer"
                            visible: root.practising
                            Layout.fillWidth: true
                            name: "PracticePanel3"
                            properties: ({ studio: root.studio })
                            TapHandler { onTapped: desk.forceActiveFocus() }
                        }
                        // 3. The transport strip of the narrow focus layout.
                        Strip {
                            visible: !root.practising && root.studio && root.studio.full && rack.narrow
                                     && !rack.compactFocus && !rack.focusEnabled
                            clipped: false
                            Layout.fillWidth: true
                            Layout.preferredHeight: implicitHeight
                            RackTransport { rack: root.model; studio: root.studio }
                        }
                        // 4. The pedalboard.
                        RegisteredView3 {
                            objectName: "boardLayer"
                            visible: rack.boardHeight > 0
                            Layout.fillWidth: true
                            Layout.preferredHeight: 182
                            name: "Pedalboard"
                            properties: ({ studio: root.studio })
                        }
                        // 5. The stage layer, by mode. Each mode has its own host with its own inputs: one host
                        // switching names would make the new view with the inputs of the view it replaced.
                        StudioLayers3 {
                            id: layers
                            Layout.fillWidth: true
                            Layout.fillHeight: rack.fillHeight
                            Layout.preferredHeight: rack.fillHeight ? -1 : (mode === 2 ? transcribeHeight : rack.stageHeight)
                            // The transcription view scrolls itself: where the stage's height would run the desk
                            // past the window's foot it takes only the room left (down to its title and first
                            // buttons), so that bringing a result into sight never scrolls the desk's top bar
                            // away. The room is measured from where the layer starts, which its height never moves.
                            readonly property real roomLeft: workspace.height - column.y - stageColumn.y - stack.y - y
                                                             - stageColumn.padY - rack.columnPadding
                            readonly property real transcribeHeight: Math.max(Math.min(rack.stageHeight, roomLeft), 180)
                            readonly property int mode: root.studio ? root.studio.mode : 0
                            key: mode
                            kind: "panel"
                            RegisteredView3 {
                                id: stageLayer
                                objectName: "stageLayer"
                                width: layers.width
                                height: layers.height
                                visible: layers.mode === 0
                                name: layers.mode === 0 ? "Instrument" : root.noPanel
                                properties: ({ studio: root.studio, computerOctave: rack.computerOctave,
                                               focusedKeys: rack.focusEnabled, floatingPedals: rack.floatingPedals,
                                               compactStage: rack.compactStage })
                                TapHandler { onTapped: desk.forceActiveFocus() }
                                readonly property bool live: layers.mode === 0 && stageLayer.registered && stageLayer.item !== null
                                Binding {
                                    target: stageLayer.item
                                    when: stageLayer.live && stageLayer.shown === "Instrument"
                                    property: "computerOctave"
                                    value: rack.computerOctave
                                }
                                Binding {
                                    target: stageLayer.item
                                    when: stageLayer.live && stageLayer.shown === "Instrument"
                                    property: "focusedKeys"
                                    value: rack.focusEnabled
                                }
                                Binding {
                                    target: stageLayer.item
                                    when: stageLayer.live && stageLayer.shown === "Instrument"
                                    property: "compactStage"
                                    value: rack.compactStage
                                }
                                Binding {
                                    target: stageLayer.item
                                    when: stageLayer.live && stageLayer.shown === "Instrument"
                                    property: "floatingPedals"
                                    value: rack.floatingPedals
                                }
                                // The stage's octave buttons write the desk's binding; the desk's keys move it back.
                                Connections {
                                    target: stageLayer.live ? stageLayer.item : null
                                    ignoreUnknownSignals: true
                                    function onComputerOctaveChanged() {
                                        if (stageLayer.item.computerOctave !== rack.computerOctave)
                                            rack.computerOctave = stageLayer.item.computerOctave
                                    }
                                }
                            }
                            RegisteredView3 {
                                objectName: "rollLayer"
                                width: layers.width
                                height: layers.height
                                visible: layers.mode === 1
                                name: layers.mode === 1 ? "Roll" : root.noPanel
                                properties: ({ studio: root.studio, zoom: 1.0 })
                                TapHandler { onTapped: desk.forceActiveFocus() }
                            }
                            RegisteredView3 {
                                objectName: "transcribeLayer"
                                width: layers.width
                                height: layers.height
                                visible: layers.mode === 2
                                name: layers.mode === 2 ? "Transcribe" : root.noPanel
                                properties: ({ studio: root.studio })
                                TapHandler { onTapped: desk.forceActiveFocus() }
                            }
                        }
                    }
                }
            }
        }
    }

    // A save or an export is confirmed at the foot of the desk in every layout: the focus layout's save
    // button shows only a check mark, and a narrow desk may have scrolled its files out of sight.
    Notice3 {
        id: notice
        objectName: "stage.notice"
        design: rack.headingDesign
        Connections {
            target: root.studio
            function onNoticeChanged() {
                if (root.studio.notice !== "") notice.show(StudioLanguage.label(root.studio.notice, StudioLanguage.english))
            }
        }
    }

    // The rig editor lies over the whole window; the desk beneath is veiled and disabled.
    BehindWorkspace3 {
        anchors.fill: parent
        covered: root.blueprint
    }
    StudioLayers3 {
        anchors.fill: parent
        key: root.blueprint
        kind: "panel"
        enabled: root.blueprint
        Arrival3 {
            objectName: "blueprintOverlay"
            width: root.width
            height: root.height
            overlay: true
            shown: root.blueprint
            visible: root.blueprint
            Rectangle {
                anchors.fill: parent
                color: Skin.base
                RegisteredView3 {
                    anchors.fill: parent
                    visible: root.blueprint
                    name: "Blueprint"
                    properties: ({ studio: root.studio, desk: null })
                }
            }
        }
    }

    // The stage panel sheet: every word but "blueprint", over a scrim; a press on the scrim or Escape
    // dismisses it, which empties the word.
    Item {
        id: panelSheet
        objectName: "stage.sheet"
        anchors.fill: parent
        visible: root.sheetWord !== "" && !root.blueprint
        // Until the stage's panel host is registered, the library word shows the library itself.
        readonly property bool hosted: ViewRegistry3.names.indexOf("Panel") >= 0
        readonly property bool library: !hosted && root.sheetWord === "library"
        function close() {
            if (root.studio && !root.blueprint) root.studio.sheet = ""
        }
        Keys.onEscapePressed: close()
        onVisibleChanged: if (visible) forceActiveFocus()

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.45)
            MouseArea { anchors.fill: parent; onClicked: panelSheet.close() }
        }
        Rectangle {
            id: card
            // A one-property editor (title, tempo, bars, chord, a load's question) is as large as its form;
            // the full panels take the card's whole room.
            readonly property Item form: stagePanel.item && stagePanel.item.editing === true ? stagePanel.item : null
            anchors.centerIn: parent
            width: Math.min(root.width - 24, form ? Math.min(form.implicitWidth, 620) : 620)
            height: Math.min(root.height - 24, form ? Math.min(form.implicitHeight, 660) : 660)
            radius: Skin.radius
            color: Skin.panel
            clip: true
            MouseArea { anchors.fill: parent }
            RegisteredView3 {
                id: stagePanel
                objectName: "stagePanel"
                anchors.fill: parent
                visible: !panelSheet.library
                name: panelSheet.visible && !panelSheet.library ? "Panel" : root.noPanel
                properties: ({ studio: root.studio })
            }
            RegisteredView3 {
                objectName: "stageLibrary"
                anchors.fill: parent
                visible: panelSheet.library
                name: panelSheet.visible && panelSheet.library ? "InstrumentLibrary" : root.noPanel
                properties: ({ studio: root.studio })
            }
        }
    }

    // The alert: its text, in English by the label table when there is an entry; "OK" empties it.
    Dialog {
        id: alert
        objectName: "stage.alert"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        readonly property string text: root.studio ? root.studio.alert : ""
        visible: text !== ""
        title: StudioLanguage.label(text, StudioLanguage.english)
        onClosed: if (root.studio) root.studio.alert = ""
        footer: DialogButtonBox {
            Button {
                objectName: "stage.alert.ok"
                text: "OK"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }

    StudioFileDialog3 {
        id: importer
        objectName: "stage.importer"
        fileMode: FileDialog.OpenFile
        title: root.english ? "Open" : "打开"
        readonly property bool opening: root.studio ? root.studio.opening : false
        // What the panel lists is read as it opens: the stage's audio-input choice has no change signal, so a
        // binding would keep the list of the last layout change (JSON when the person asked for audio).
        function filters() {
            return root.studio && rack.inputMode
                ? [(root.english ? "Audio" : "音频") + " (*.wav *.aif *.aiff *.flac *.mp3 *.m4a *.aac *.caf *.ogg)"]
                : ["JSON (*.json)", (root.english ? "All files" : "所有文件") + " (*)"]
        }
        nameFilters: filters()
        onOpeningChanged: if (opening) { nameFilters = filters(); open() }
        onAccepted: {
            root.studio.opening = false
            rack.importFile(selectedFile)
        }
        onRejected: root.studio.opening = false
    }

    ExportFile3Dialog {
        id: exporter
        readonly property bool exporting: root.studio ? root.studio.exporting : false
        item: root.studio ? root.studio.file : undefined
        defaultFilename: root.studio ? root.studio.filename : ""
        onExportingChanged: if (exporting) isPresented = true
        onIsPresentedChanged: if (!isPresented && root.studio) root.studio.exporting = false
        onCompletion: (location, error) => rack.exportFinished(error)
    }

    // The busy overlay.
    Item {
        anchors.fill: parent
        visible: root.busy
        Rectangle {
            objectName: "stage.busy"
            anchors.centerIn: parent
            width: spinner.implicitWidth + 60
            height: spinner.implicitHeight + 60
            radius: 12
            color: Qt.rgba(Skin.panel.r, Skin.panel.g, Skin.panel.b, 0.8)
            BusyIndicator {
                id: spinner
                anchors.centerIn: parent
                running: root.busy
            }
        }
    }

    Component.onCompleted: {
        if (root.height < 500 && root.width > root.height && root.studio) root.studio.full = true
        rack.applyPalette(root.Window.window, root.skin)
        desk.forceActiveFocus()
    }
}
