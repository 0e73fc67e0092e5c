import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit
import Quillmar.Companion

// The quick panel from the tray icon: the header, the routed applications, recording and monitoring,
// the links into the routing window and the login item's warning; each section only while it has
// something.
Rectangle {
    id: root

    property QtObject session
    // Asks the companion to show (and raise) its routing window.
    signal openWindow()
    signal quitRequested()

    readonly property bool english: StudioLanguage.english
    readonly property color ink: AudioKit3.ink(Skin)
    readonly property alias view: quick

    objectName: "audioQuickMenu"
    width: 388
    implicitHeight: column.implicitHeight + 26
    color: "transparent"

    // From the panel colour at the top leading corner to the base at the bottom trailing one.
    PanelShape {
        anchors.fill: parent
        z: -1
        radius: 0
        diagonal: true
        fill: [root.Skin.panel, root.Skin.base]
    }

    QuickMenuView3 {
        id: quick
        objectName: "quickMenuView"
        session: root.session
    }
    // Each show closes a drag group left open and reads the login item again.
    function shown() {
        quick.shown()
        quick.moreShown()
    }
    onVisibleChanged: if (visible) shown()
    Component.onCompleted: quick.moreShown()
    // The tray shows and hides the panel's window, not the panel.
    Connections {
        target: root.Window.window
        function onVisibleChanged() {
            if (root.Window.window.visible) root.shown()
        }
    }

    ColumnLayout {
        id: column
        x: 16
        y: 13
        width: root.width - 32
        spacing: 10

        // The header.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 34
            spacing: 9
            Symbol {
                name: "waveform"
                size: 18
                color: root.Skin.track(2)
            }
            AudioHeading3 {
                objectName: "quickHeading"
                Layout.fillWidth: true
                title: "Velun Audio"
                detail: quick.detail
            }
            AudioGlass3 {
                Row {
                    height: 34
                    AbstractButton {
                        id: stopAll
                        objectName: "stopAll"
                        visible: quick.busy
                        height: 34
                        leftPadding: 12
                        rightPadding: 6
                        text: root.english ? "Stop all" : "全部停止"
                        Accessible.name: text
                        onClicked: quick.stopAll()
                        contentItem: Text {
                            text: stopAll.text
                            font: AudioKit3.calloutBold
                            color: root.Skin.track(1)
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: null
                    }
                    AudioMenu3 {
                        id: presetsButton
                        objectName: "quickPresets"
                        visible: quick.presets.length > 0
                        width: 34
                        height: 34
                        symbol: "folder"
                        enabled: quick.readyToEdit
                        Accessible.name: root.english ? "Presets" : "预设"
                        AudioTip3 {
                            text: presetsButton.Accessible.name
                            over: presetsButton.hovered
                            pressed: presetsButton.pressed
                        }
                        onClicked: presetMenu.popup(presetsButton, 0, presetsButton.height)
                        Menu {
                            id: presetMenu
                            Instantiator {
                                model: quick.presets
                                delegate: MenuItem {
                                    required property string modelData
                                    required property int index
                                    objectName: "quickPreset." + index
                                    text: modelData
                                    onTriggered: {
                                        quick.loadPreset(modelData)
                                        root.openWindow()
                                    }
                                }
                                onObjectAdded: (index, object) => presetMenu.insertItem(index, object)
                                onObjectRemoved: (index, object) => presetMenu.removeItem(object)
                            }
                        }
                    }
                    AudioMenu3 {
                        id: moreButton
                        objectName: "quickMore"
                        width: 34
                        height: 34
                        symbol: "ellipsis"
                        Accessible.name: root.english ? "More options" : "更多选项"
                        AudioTip3 {
                            text: moreButton.Accessible.name
                            over: moreButton.hovered
                            pressed: moreButton.pressed
                        }
                        onClicked: moreMenu.popup(moreButton, 0, moreButton.height)
                        Menu {
                            id: moreMenu
                            onAboutToShow: quick.moreShown()
                            MenuItem {
                                objectName: "quickOpenStudio"
                                visible: quick.moreItems.indexOf("openStudio") >= 0
                                height: visible ? implicitHeight : 0
                                text: root.english ? "Open Studio" : "打开 Studio"
                                onTriggered: quick.openStudio()
                            }
                            MenuItem {
                                id: loginItem
                                objectName: "quickLogin"
                                visible: quick.moreItems.indexOf("login") >= 0
                                height: visible ? implicitHeight : 0
                                checkable: true
                                checked: quick.loginOn
                                text: root.english ? "Open Velun Audio at login" : "登录时打开 Velun Audio"
                                onToggled: {
                                    quick.loginChanged(checked)
                                    // What is on disk decides, not the click.
                                    checked = Qt.binding(() => quick.loginOn)
                                }
                            }
                            MenuSeparator {
                                visible: quick.moreItems.indexOf("divider") >= 0
                                height: visible ? implicitHeight : 0
                            }
                            MenuItem {
                                objectName: "quickQuit"
                                text: root.english ? "Quit Velun Audio" : "退出 Velun Audio"
                                onTriggered: root.quitRequested()
                            }
                        }
                    }
                }
            }
        }

        // The routed applications.
        AudioScroll3 {
            id: routesList
            objectName: "quickRoutes"
            Layout.fillWidth: true
            Layout.preferredHeight: quick.routesHeight
            visible: quick.routes.length > 0
            contentWidth: width
            contentHeight: routesColumn.implicitHeight
            Column {
                id: routesColumn
                width: routesList.width
                Repeater {
                    model: quick.routes
                    delegate: ColumnLayout {
                        id: routed
                        required property string modelData
                        readonly property var facts: quick.revision >= 0 ? quick.route(modelData) : ({})
                        width: routesColumn.width
                        height: 68
                        spacing: 2
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            AbstractButton {
                                id: nameButton
                                objectName: "quickRoute." + routed.modelData
                                Layout.fillWidth: true
                                implicitHeight: 26
                                text: routed.facts.name || ""
                                Accessible.name: text
                                onClicked: {
                                    quick.showRoute(routed.modelData)
                                    root.openWindow()
                                }
                                contentItem: Text {
                                    text: nameButton.text
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                    font: AudioKit3.calloutBold
                                    color: root.ink
                                    verticalAlignment: Text.AlignVCenter
                                }
                                background: null
                            }
                            PlaybackHistoryButtons3 {
                                app: routed.modelData
                                facts: routed.facts
                                view: quick
                            }
                            AbstractButton {
                                id: restore
                                objectName: "quickRestore." + routed.modelData
                                implicitHeight: 26
                                text: root.english ? "Restore" : "还原"
                                Accessible.name: text
                                onClicked: quick.restore(routed.modelData)
                                contentItem: Text {
                                    text: restore.text
                                    font: AudioKit3.calloutBold
                                    color: root.Skin.track(2)
                                    verticalAlignment: Text.AlignVCenter
                                }
                                background: null
                            }
                        }
                        PlaybackFader3 {
                            Layout.fillWidth: true
                            row: routed.facts
                            view: quick
                            AudioWindowKey3.enabled: routed.facts.transitioning !== true
                        }
                    }
                }
            }
        }

        // Recording and monitoring: the sources and the buses.
        ColumnLayout {
            objectName: "quickCaptured"
            Layout.fillWidth: true
            visible: quick.sources.length > 0
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: root.english ? "Recording & monitoring" : "录音与监听"
                    font: AudioKit3.calloutBold
                    color: AudioKit3.muted(root.Skin)
                }
                AudioTool3 {
                    objectName: "quickUndo"
                    icon: "arrow.uturn.backward"
                    title: quick.undoTitle
                    AudioWindowKey3.enabled: quick.canUndo
                    onAction: quick.history(false)
                }
                AudioTool3 {
                    objectName: "quickRedo"
                    icon: "arrow.uturn.forward"
                    title: quick.redoTitle
                    AudioWindowKey3.enabled: quick.canRedo
                    onAction: quick.history(true)
                }
            }
            AudioScroll3 {
                id: captured
                Layout.fillWidth: true
                Layout.preferredHeight: quick.capturedHeight
                contentWidth: width
                contentHeight: capturedColumn.implicitHeight
                Column {
                    id: capturedColumn
                    width: captured.width - 4
                    Repeater {
                        model: quick.sources
                        delegate: LoopSourceStrip3 {
                            required property var modelData
                            required property int index
                            objectName: "quickSource." + index
                            width: capturedColumn.width
                            height: 42
                            session: root.session
                            source: modelData
                        }
                    }
                    Item {
                        width: capturedColumn.width
                        height: 10
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: 1
                            color: AudioKit3.inkAt(root.Skin, 0.1)
                        }
                    }
                    Repeater {
                        model: quick.buses
                        delegate: RowLayout {
                            id: busRow
                            required property string modelData
                            required property int index
                            readonly property var facts: quick.revision >= 0 ? quick.bus(modelData) : ({})
                            width: capturedColumn.width
                            height: 38
                            spacing: 8
                            AudioWindowKey3.enabled: quick.busEnabled
                            Row {
                                Layout.fillWidth: true
                                spacing: 5
                                clip: true
                                Symbol {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "waveform"
                                    size: 12
                                    color: root.ink
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 17
                                    text: busRow.facts.name || ""
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: AudioKit3.calloutBold
                                    color: root.ink
                                }
                            }
                            AudioFader3 {
                                objectName: "busFader." + busRow.index
                                Layout.preferredWidth: 100
                                Layout.fillWidth: false
                                lower: -60
                                upper: 12
                                value: busRow.facts.gainDB || 0
                                tint: root.Skin.track(2)
                                title: busRow.facts.name || ""
                                readout: busRow.facts.readout || ""
                                onChange: value => quick.setBusGain(busRow.modelData, value)
                                onDrag: moving => quick.busDrag(moving)
                            }
                            Text {
                                objectName: "busReadout." + busRow.index
                                Layout.preferredWidth: 69
                                horizontalAlignment: Text.AlignRight
                                text: busRow.facts.readout || ""
                                font: AudioKit3.callout
                                color: root.ink
                            }
                            AudioTool3 {
                                objectName: "busMute." + busRow.index
                                icon: busRow.facts.muted ? "speaker.slash.fill" : "speaker.wave.2.fill"
                                title: busRow.facts.muteTitle || ""
                                highlighted: busRow.facts.muted === true
                                onAction: quick.toggleBusMute(busRow.modelData)
                            }
                        }
                    }
                }
            }
        }

        // The links into the routing window.
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: quick.links
                delegate: AbstractButton {
                    id: link
                    required property var modelData
                    required property int index
                    objectName: "quickLink." + index
                    Layout.fillWidth: true
                    implicitHeight: 34
                    text: modelData.title
                    Accessible.name: text
                    onClicked: {
                        quick.showPane(modelData.pane)
                        root.openWindow()
                    }
                    contentItem: Item {
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                name: link.modelData.symbol
                                size: 13
                                color: root.Skin.track(2)
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: link.text
                                font: Fonts.font("rounded", "semibold", 13)
                                color: root.Skin.track(2)
                            }
                        }
                    }
                    background: Rectangle {
                        radius: 10
                        color: Qt.rgba(root.Skin.track(2).r, root.Skin.track(2).g, root.Skin.track(2).b, 0.11)
                    }
                }
            }
        }

        Text {
            objectName: "quickWarning"
            Layout.fillWidth: true
            visible: quick.warning !== ""
            text: quick.warning
            wrapMode: Text.Wrap
            font: AudioKit3.caption
            color: root.ink
        }
    }
}
