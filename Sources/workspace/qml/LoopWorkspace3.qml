import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit
import Quillmar.Workspace

// The routing workspace over one routing session: the companion window's whole content (`windowToolbar`)
// or the studio's embedded routing sheet. While another window holds the audio workspace it shows only
// the reason and Retry; otherwise the app mixer, the welcome card or the canvas with the selected
// cable's row, then the bottom bar and the message line.
Item {
    id: root

    required property QtObject session
    property bool windowToolbar: false
    property QtObject desk: null
    property var done: null
    property var accepted: null
    // The companion's menus, laid full width under the title row of the window form.
    property var menuBar: null

    readonly property bool english: StudioLanguage.english
    function t(zh, en) { return root.english ? en : zh }

    // Window states.
    property bool publish: false
    property bool save: false
    property string name: ""
    property bool confirmDiscard: false
    property string removing: ""
    property string busID: ""
    property bool chooseApp: false

    readonly property bool owns: session ? session.ownsWorkspace : false
    readonly property bool playbackPane: session ? session.pane === 1 : false
    readonly property bool empty: facts.empty
    readonly property bool waiting: session ? (session.phase === 1 || session.phase === 3) : false
    readonly property var active: facts.active
    readonly property bool hasActive: active.id !== undefined
    readonly property bool ready: session ? session.readyToEdit : false
    readonly property bool busy: session ? session.busy : false
    // A sheet presenting the embedded workspace binds its close policy to this.
    readonly property bool holdsTakes: facts.hasTakes
    readonly property bool dismissible: windowToolbar || (!busy && !holdsTakes)
    // Read again when the language switches: a note the session keeps in both languages follows it.
    readonly property string message: session ? (root.english, session.message) : ""

    objectName: "audio.workspace"
    implicitWidth: 880
    implicitHeight: windowToolbar ? 436 : 480
    AudioWindowKey3.audioWindow3: root.windowToolbar

    LoopWorkspaceModel3 {
        id: facts
        session: root.session
    }

    // The Edit menu's target for the whole content.
    SessionEdits3 {
        id: graphEdits
        session: root.session
    }
    EditFocus3 {
        key: EditFocus3.GraphEdits
        source: graphEdits
        scene: true
    }

    function openWorkspace() {
        if (!root.session) return
        if (root.windowToolbar) root.session.reveal()
        else if (!root.session.ownsWorkspace) root.session.open()
        facts.opened()
    }
    Component.onCompleted: openWorkspace()
    Component.onDestruction: {
        if (!root.session) return
        if (root.windowToolbar) root.session.closeWindow()
        else root.session.close()
    }
    Connections {
        target: root.session
        function onPaneChanged() { facts.paneChanged() }
    }

    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"

    // Background: the window surface, or the panel-to-base gradient embedded.
    AudioWindowSurface3 {
        visible: root.windowToolbar
        anchors.fill: parent
        skin: root.Skin.skin
    }
    Rectangle {
        visible: !root.windowToolbar
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: root.Skin.panel }
            GradientStop { position: 1; color: root.Skin.base }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StudioTitleBar3 {
            id: titleRow
            visible: root.windowToolbar
            target: root.Window.window
            english: root.english
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 38 : 0
            Row {
                visible: root.owns
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                Loader { sourceComponent: workspaceTitle }
            }
            Row {
                visible: root.owns
                spacing: 7
                anchors.right: parent.right
                anchors.rightMargin: 150
                anchors.verticalCenter: parent.verticalCenter
                Loader { sourceComponent: primary }
                Loader { sourceComponent: more }
            }
        }
        Item {
            id: menuPlace
            objectName: "audio.menuBarPlace"
            visible: root.windowToolbar && root.menuBar !== null
            Layout.fillWidth: true
            Layout.preferredHeight: visible && root.menuBar ? root.menuBar.implicitHeight : 0
            Component.onCompleted: place()
            function place() {
                if (root.menuBar && root.windowToolbar) {
                    root.menuBar.parent = menuPlace
                    root.menuBar.width = Qt.binding(() => menuPlace.width)
                } else if (root.menuBar) {
                    root.menuBar.visible = false
                }
            }
        }

        // Not owned: the reason and Retry.
        Item {
            visible: !root.owns
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                spacing: 12
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Symbol { name: "waveform.badge.exclamationmark"; color: root.ink; size: 18 }
                    Text {
                        objectName: "audio.notOwned"
                        text: root.message
                        color: root.ink
                        wrapMode: Text.Wrap
                        width: Math.min(implicitWidth, root.width - 80)
                        font: Fonts.font("system", "regular", 13)
                    }
                }
                AudioAction3 {
                    objectName: "audio.retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.t("重试", "Retry")
                    color: root.Skin.track(2)
                    onClicked: root.openWorkspace()
                }
            }
        }

        // Header, embedded only.
        Rectangle {
            objectName: "audio.header"
            visible: root.owns && !root.windowToolbar
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 44 : 0
            color: root.playbackPane || root.empty ? "transparent" : AudioKit3.at(root.Skin.base, 0.66)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 10
                AudioGlass3 {
                    visible: typeof root.done === "function"
                    implicitWidth: 34
                    implicitHeight: 34
                    AbstractButton {
                        id: back
                        objectName: "audio.back"
                        anchors.fill: parent
                        enabled: !root.busy && !root.holdsTakes
                        readonly property string help: enabled ? root.t("返回 Studio", "Back to Studio")
                                                               : root.t("先停止音频并处理录音", "Stop audio and resolve takes first")
                        AudioTip3 {
                            text: back.help
                            over: back.hovered
                            pressed: back.pressed
                        }
                        Accessible.name: root.t("返回 Studio", "Back to Studio")
                        Accessible.description: help
                        contentItem: Symbol { name: "chevron.backward"; size: 16; color: root.ink; opacity: back.enabled ? 1 : 0.4 }
                        onClicked: if (typeof root.done === "function") root.done()
                    }
                }
                Loader { sourceComponent: workspaceTitle }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                AudioGlass3 {
                    padding: 3
                    implicitWidth: actions.implicitWidth + 6
                    implicitHeight: 34
                    Row {
                        id: actions
                        anchors.centerIn: parent
                        Loader { sourceComponent: primary }
                        Loader { sourceComponent: more }
                    }
                }
            }
        }

        // The pane.
        Item {
            visible: root.owns
            Layout.fillWidth: true
            Layout.fillHeight: true
            RegisteredView3 {
                objectName: "audio.mixerHost"
                visible: root.playbackPane
                anchors.fill: parent
                name: "AppMixerPanel3"
                title: root.t("应用混音", "App mixer")
                properties: ({ session: root.session })
            }
            AudioWelcome3 {
                objectName: "audio.welcome"
                visible: !root.playbackPane && root.empty
                anchors.fill: parent
                listening: false
                Loader { sourceComponent: addButton }
            }
            RegisteredView3 {
                objectName: "audio.canvasHost"
                visible: !root.playbackPane && !root.empty
                anchors.fill: parent
                name: "LoopCanvas3"
                title: root.t("接线画布", "Patch canvas")
                properties: ({ session: root.session })
            }
        }
        Rectangle {
            visible: root.owns && !root.playbackPane && !root.empty && root.hasActive
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AudioKit3.at(root.ink, 0.12)
        }
        CableRow3 {
            objectName: "audio.cableRow"
            visible: root.owns && !root.playbackPane && !root.empty && root.hasActive
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            model: facts
            session: root.session
            cable: root.active
            ink: root.ink
        }
        Rectangle {
            visible: root.owns && !root.playbackPane && !root.empty
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AudioKit3.at(root.ink, 0.12)
        }
        WorkspaceBar3 {
            objectName: "audio.bottomBar"
            visible: root.owns && !root.playbackPane && !root.empty
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: root.windowToolbar ? 9 : 8
            Layout.bottomMargin: root.windowToolbar ? 9 : 8
            workspace: root
            model: facts
        }
        // The take strip of the window's app mixer pane.
        Rectangle {
            visible: root.owns && root.playbackPane && root.windowToolbar && root.holdsTakes
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AudioKit3.at(root.ink, 0.12)
        }
        RowLayout {
            objectName: "audio.takeStrip"
            visible: root.owns && root.playbackPane && root.windowToolbar && root.holdsTakes
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 10
            Symbol { name: "waveform"; size: 14; color: root.ink }
            Text {
                text: facts.takeStatus
                color: root.ink
                font: Fonts.font("system", "regular", 13)
            }
            Item { Layout.fillWidth: true }
            AudioAction3 {
                objectName: "audio.reviewTakes"
                text: root.t("查看录音", "Review takes")
                color: root.Skin.track(2)
                onClicked: root.session.pane = 0
            }
        }
        TextEdit {
            objectName: "audio.message"
            visible: root.owns && root.message !== "" && (!root.playbackPane || root.busy || root.holdsTakes)
            Layout.fillWidth: true
            Layout.margins: 10
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            text: root.english ? StudioLanguage.label(root.message, true) : root.message
            color: root.Skin.accent
            font: Fonts.font("system", "regular", 12)
        }
    }

    // The title menu: the pane picker.
    Component {
        id: workspaceTitle
        StudioMenuStyle3 {
            id: titleButton
            objectName: "audio.workspaceTitle"
            readonly property string heading: root.playbackPane ? root.t("应用混音", "App mixer") : root.t("音频路由", "Audio routing")
            AudioTip3 {
                text: root.t("切换音频工作区", "Switch audio workspace")
                over: titleButton.hovered
                pressed: titleButton.pressed
            }
            Accessible.name: heading
            Accessible.description: root.t("切换音频路由和应用混音", "Switch between audio routing and app mixer")
            // The heading's own width leaves out its chevron.
            implicitWidth: headingFace.implicitWidth + 16 + leftPadding + rightPadding
            contentItem: AudioHeading3 {
                id: headingFace
                title: titleButton.heading
                detail: facts.summary
                canSwitch: true
            }
            onClicked: paneMenu.open()
            menu: Menu {
                id: paneMenu
                title: root.t("音频工作区", "Audio workspace")
                MenuItem {
                    id: canvasEntry
                    objectName: "audio.pane.canvas"
                    text: root.t("音频路由", "Audio routing")
                    icon.source: AudioKit3.menuIcon(canvasEntry, "point.3.connected.trianglepath.dotted")
                    checkable: true
                    checked: !root.playbackPane
                    onTriggered: root.session.pane = 0
                }
                MenuItem {
                    id: playbackEntry
                    objectName: "audio.pane.playback"
                    text: root.t("应用混音", "App mixer")
                    icon.source: AudioKit3.menuIcon(playbackEntry, "slider.horizontal.3")
                    checkable: true
                    checked: root.playbackPane
                    onTriggered: root.session.pane = 1
                }
            }
        }
    }

    // The face of the two toolbar controls.
    Component {
        id: toolbarFace
        Item {
            property string symbol
            implicitWidth: root.windowToolbar ? 30 : 38
            implicitHeight: root.windowToolbar ? 30 : 34
            AudioCircle3 { visible: root.windowToolbar; anchors.centerIn: parent; symbol: parent.symbol; size: 30 }
            Symbol { visible: !root.windowToolbar; anchors.centerIn: parent; name: parent.symbol; size: 16; color: root.ink }
        }
    }

    Component {
        id: primary
        AbstractButton {
            id: primaryButton
            objectName: "audio.primary"
            readonly property string label: root.playbackPane ? root.t("刷新应用", "Refresh apps") : root.t("添加音源", "Add source")
            enabled: root.playbackPane ? !(facts.playback && facts.playback.scanning) : root.ready
            opacity: enabled ? 1 : 0.45
            Accessible.name: label
            AudioTip3 {
                text: primaryButton.label
                over: primaryButton.hovered
                pressed: primaryButton.pressed
            }
            contentItem: Loader {
                sourceComponent: toolbarFace
                onLoaded: item.symbol = Qt.binding(() => root.playbackPane ? "arrow.clockwise" : "waveform.badge.plus")
            }
            onClicked: root.playbackPane ? root.refreshApps() : root.addSource()
        }
    }

    function refreshApps() {
        session.refresh()
        if (facts.playback) facts.playback.scan()
    }
    function addSource() {
        session.refresh()
        session.listApps()
        root.chooseApp = true
    }
    function addBus() {
        root.busID = facts.addBus()
    }

    Component {
        id: addButton
        AudioAction3 {
            objectName: "audio.addSource"
            text: root.t("添加音源", "Add source")
            icon.source: Symbols.source("plus", palette.text)
            color: root.Skin.track(2)
            enabled: root.ready
            onClicked: root.addSource()
        }
    }

    Component {
        id: more
        StudioMenuStyle3 {
            id: moreButton
            objectName: "audio.more"
            Accessible.name: root.t("更多选项", "More options")
            AudioTip3 {
                text: root.t("更多选项", "More options")
                over: moreButton.hovered
                pressed: moreButton.pressed
            }
            contentItem: Loader {
                sourceComponent: toolbarFace
                onLoaded: item.symbol = "ellipsis"
            }
            onClicked: moreMenu.open()
            menu: MoreMenu3 {
                id: moreMenu
                workspace: root
                model: facts
            }
        }
    }

    // The source picker sheet. In the window form it lies under the title row and the menus, which
    // stay in sight and in reach; embedded, the sheet that holds the workspace has them.
    Popup {
        id: picker
        readonly property real top: root.windowToolbar ? titleRow.height + menuPlace.height : 0
        objectName: "audio.picker"
        parent: Overlay.overlay
        visible: root.chooseApp
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        width: Math.min(root.width - 40, 640)
        height: Math.min(root.height - picker.top - 40, 420)
        x: (parent.width - width) / 2
        y: picker.top + (parent.height - picker.top - height) / 2
        onClosed: root.chooseApp = false
        RegisteredView3 {
            anchors.fill: parent
            name: "AudioSources3"
            title: root.t("添加音源", "Add source")
            // The picker reads and writes the destination as this workspace's `busID`, and closes itself.
            properties: ({ session: root.session, workspace: root, dismiss: () => { root.chooseApp = false } })
        }
    }

    // The save prompt: Save passes the name exactly as typed and the name keeps its text.
    Dialog {
        id: savePrompt
        objectName: "audio.savePrompt"
        parent: Overlay.overlay
        width: 360
        anchors.centerIn: parent
        modal: true
        focus: true
        visible: root.save
        title: root.t("保存接线", "Save patch")
        onClosed: root.save = false
        contentItem: TextField {
            objectName: "audio.saveName"
            focus: true
            placeholderText: root.t("预设名称", "Preset name")
            text: root.name
            onTextEdited: root.name = text
            onAccepted: savePrompt.accept()
        }
        footer: DialogButtonBox {
            Button {
                objectName: "audio.saveCancel"
                text: root.t("取消", "Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "audio.saveConfirm"
                text: root.t("保存", "Save")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: root.session.savePreset(root.name)
    }

    // The delete confirmation: every way out clears `removing`.
    Dialog {
        objectName: "audio.deletePrompt"
        parent: Overlay.overlay
        width: 360
        anchors.centerIn: parent
        modal: true
        visible: root.removing !== ""
        title: root.t("删除这个预设？", "Delete this preset?")
        onClosed: root.removing = ""
        footer: DialogButtonBox {
            Button {
                objectName: "audio.deleteCancel"
                text: root.t("取消", "Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "audio.deleteConfirm"
                text: root.removing
                palette.buttonText: root.Skin.accent
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    const doomed = root.removing
                    root.removing = ""
                    root.session.removePreset(doomed)
                }
            }
        }
    }

    // The clear-takes confirmation.
    Dialog {
        objectName: "audio.discardPrompt"
        parent: Overlay.overlay
        width: 360
        anchors.centerIn: parent
        modal: true
        visible: root.confirmDiscard
        title: root.t("清除待处理的录音？", "Clear these takes?")
        onClosed: root.confirmDiscard = false
        footer: DialogButtonBox {
            // The skin's own buttons: the overlay lies outside the workspace's skin scope.
            Skin.skin: root.Skin.skin
            Pad {
                objectName: "audio.discardCancel"
                text: root.t("取消", "Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Pad {
                objectName: "audio.discardConfirm"
                text: root.t("清除录音", "Clear takes")
                // Its word in the warning colour: the takes go for good.
                Component.onCompleted: contentItem.foreground = Qt.binding(() => root.Skin.accent)
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    root.confirmDiscard = false
                    root.session.discard()
                }
            }
        }
    }

    // The virtual bus popover: the panel is its own frame, and the popover is as large as the panel.
    Popup {
        objectName: "audio.publishPopover"
        parent: Overlay.overlay
        visible: root.publish
        anchors.centerIn: parent
        padding: 0
        background: null
        width: Math.min(root.width - 40, publishPanel.implicitWidth)
        height: Math.min(root.height - 40, publishPanel.implicitHeight)
        onClosed: root.publish = false
        RegisteredView3 {
            id: publishPanel
            anchors.fill: parent
            name: "VirtualSendPanel3"
            title: root.t("虚拟总线", "Virtual bus")
            properties: ({ session: root.session, desk: root.desk, receiver: "", bus: "" })
        }
    }

    WindowEdges3 {
        visible: root.windowToolbar
        parent: root.windowToolbar && root.Window.window ? root.Window.window.contentItem : root
        anchors.fill: parent
        z: 1000000
        target: root.Window.window
    }
}
