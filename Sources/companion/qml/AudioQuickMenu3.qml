import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit
import Quillmar.Companion

// The quick panel from the tray icon: the header, the routed applications, the recording buses, the
// links into the routing window and the session's warning; each section only while it has something.
Rectangle {
    id: root

    property QtObject session
    // Asks the companion to show its routing window.
    signal openWindow()
    signal quitRequested()

    readonly property bool english: StudioLanguage.english
    readonly property color ink: AudioKit3.ink(Skin)

    objectName: "audioQuickMenu"
    width: 388
    implicitHeight: column.implicitHeight + 26
    gradient: Gradient {
        GradientStop { position: 0; color: root.Skin.surface }
        GradientStop { position: 1; color: root.Skin.base }
    }

    QuickMenuView3 {
        id: menu
        objectName: "quickMenuView"
        session: root.session
    }
    onVisibleChanged: if (visible) menu.shown()

    ColumnLayout {
        id: column
        x: 16
        y: 13
        width: root.width - 32
        spacing: 10

        // The header.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text { text: "Velun Audio"; font: AudioKit3.title3; color: root.ink }
                Text {
                    objectName: "quickDetail"
                    Layout.fillWidth: true
                    text: menu.detail
                    elide: Text.ElideRight
                    font: AudioKit3.caption
                    color: AudioKit3.muted(root.Skin)
                }
            }
            AudioAction3 {
                objectName: "stopAll"
                visible: menu.busy
                text: root.english ? "Stop all" : "全部停止"
                onClicked: menu.stopAll()
            }
            AudioMenu3 {
                id: presetsButton
                objectName: "quickPresets"
                symbol: "list.bullet"
                enabled: menu.readyToEdit
                Accessible.name: root.english ? "Presets" : "预设"
                onClicked: presetMenu.popup(presetsButton, 0, presetsButton.height)
                Menu {
                    id: presetMenu
                    Instantiator {
                        model: menu.presets
                        delegate: MenuItem {
                            required property string modelData
                            text: modelData
                            onTriggered: menu.loadPreset(modelData)
                        }
                        onObjectAdded: (index, object) => presetMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => presetMenu.removeItem(object)
                    }
                }
            }
            AudioMenu3 {
                id: moreButton
                objectName: "quickMore"
                symbol: "ellipsis"
                Accessible.name: root.english ? "More options" : "更多选项"
                onClicked: moreMenu.popup(moreButton, 0, moreButton.height)
                Menu {
                    id: moreMenu
                    MenuItem {
                        objectName: "quickQuit"
                        text: root.english ? "Quit Velun Audio" : "退出 Velun Audio"
                        onTriggered: root.quitRequested()
                    }
                }
            }
        }

        // The routed applications.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: menu.routesHeight
            visible: menu.routes.length > 0
            spacing: 0
            Repeater {
                model: menu.routes
                delegate: RowLayout {
                    id: routed
                    required property string modelData
                    readonly property var facts: menu.revision >= 0 ? menu.route(modelData) : ({})
                    Layout.fillWidth: true
                    Layout.preferredHeight: 68
                    spacing: 8
                    AudioGlyph3 { size: 32; app: routed.modelData; playing: true }
                    Text {
                        objectName: "quickRoute." + routed.modelData
                        Layout.fillWidth: true
                        text: routed.facts.name || ""
                        elide: Text.ElideMiddle
                        font: AudioKit3.body
                        color: root.ink
                    }
                    AudioMenu3 {
                        objectName: "quickRestore." + routed.modelData
                        text: root.english ? "Restore" : "还原"
                        onClicked: menu.restore(routed.modelData)
                    }
                }
            }
        }

        // Recording and monitoring: the buses.
        ColumnLayout {
            Layout.fillWidth: true
            visible: menu.buses.length > 0
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: root.english ? "Recording & monitoring" : "录音与监听"
                    font: AudioKit3.calloutBold
                    color: AudioKit3.muted(root.Skin)
                }
            }
            Repeater {
                model: menu.buses
                delegate: RowLayout {
                    id: busRow
                    required property string modelData
                    required property int index
                    readonly property var facts: menu.revision >= 0 ? menu.bus(modelData) : ({})
                    Layout.fillWidth: true
                    Layout.preferredHeight: 38
                    spacing: 6
                    Text {
                        Layout.preferredWidth: 90
                        text: busRow.facts.name || ""
                        elide: Text.ElideMiddle
                        font: AudioKit3.callout
                        color: root.ink
                    }
                    AudioFader3 {
                        objectName: "busFader." + busRow.index
                        Layout.fillWidth: true
                        lower: -60
                        upper: 12
                        value: busRow.facts.gainDB || 0
                        title: busRow.facts.name || ""
                        readout: busRow.facts.readout || ""
                        AudioWindowKey3.enabled: menu.busEnabled
                        onChange: value => menu.setBusGain(busRow.modelData, value)
                        onDrag: moving => menu.busDrag(moving)
                    }
                    Text {
                        objectName: "busReadout." + busRow.index
                        Layout.preferredWidth: 56
                        horizontalAlignment: Text.AlignRight
                        text: busRow.facts.readout || ""
                        font: AudioKit3.caption
                        color: AudioKit3.muted(root.Skin)
                    }
                    AudioTool3 {
                        objectName: "busMute." + busRow.index
                        icon: busRow.facts.muted ? "speaker.slash.fill" : "speaker.wave.2.fill"
                        title: busRow.facts.muteTitle || ""
                        highlighted: busRow.facts.muted === true
                        AudioWindowKey3.enabled: menu.busEnabled
                        onAction: menu.toggleBusMute(busRow.modelData)
                    }
                }
            }
        }

        // The links into the routing window.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: menu.links
                delegate: AudioAction3 {
                    required property var modelData
                    required property int index
                    objectName: "quickLink." + index
                    Layout.fillWidth: true
                    text: modelData.title
                    onClicked: {
                        menu.showPane(modelData.pane)
                        root.openWindow()
                    }
                }
            }
        }

        Text {
            objectName: "quickWarning"
            Layout.fillWidth: true
            visible: menu.warning !== ""
            text: menu.warning
            wrapMode: Text.Wrap
            font: AudioKit3.caption
            color: root.Skin.accent
        }
    }
}
