import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit
import Quillmar.Companion

// One application's effect rack under its app mixer row: the header with the add menu, reset and bypass
// all, then a row and a line of faders per effect.
Item {
    id: root

    property QtObject session
    property string appID

    readonly property bool standalone: AudioWindowKey3.audioWindow3
    readonly property bool english: StudioLanguage.english

    objectName: "rackPanel." + appID
    implicitHeight: column.implicitHeight + (standalone ? 12 : 16)

    PlaybackRackView3 {
        id: rack
        session: root.session
        appID: root.appID
        standalone: root.standalone
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: root.standalone ? 22 : 18
        anchors.rightMargin: root.standalone ? 22 : 18
        radius: 14
        color: AudioKit3.inkAt(root.Skin, 0.05)
    }

    ColumnLayout {
        id: column
        x: root.standalone ? 34 : 30
        width: root.width - 2 * x
        y: 8
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                visible: rack.signalChain
                spacing: 4
                Symbol { name: "arrow.down"; size: 11; color: AudioKit3.muted(root.Skin) }
                Text {
                    text: root.english ? "Signal chain" : "效果顺序"
                    font: AudioKit3.calloutBold
                    color: AudioKit3.muted(root.Skin)
                }
            }
            AudioMenu3 {
                id: addButton
                objectName: "addEffect." + root.appID
                visible: !rack.signalChain
                symbol: "plus"
                text: root.english ? "Add effect" : "添加效果"
                onClicked: addMenu.popup(addButton, 0, addButton.height)
                Menu {
                    id: addMenu
                    Instantiator {
                        model: rack.addable
                        delegate: MenuItem {
                            required property var modelData
                            objectName: "add." + modelData.kind
                            text: modelData.title
                            onTriggered: rack.add(modelData.kind)
                        }
                        onObjectAdded: (index, object) => addMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => addMenu.removeItem(object)
                    }
                }
            }
            Item { Layout.fillWidth: true }
            AudioTool3 {
                objectName: "resetApp." + root.appID
                visible: rack.canReset
                icon: "arrow.counterclockwise"
                title: root.english ? "Reset app settings" : "重置应用设置"
                onAction: {
                    rack.drag(false)
                    rack.reset()
                }
            }
            BypassToggle3 {
                objectName: "bypassAll." + root.appID
                visible: rack.canBypassAll
                standalone: root.standalone
                text: root.english ? "Bypass all" : "全部旁通"
                checked: rack.allBypassed
                onToggled: (checked) => rack.bypassAll(checked)
            }
        }

        Repeater {
            model: rack.kinds
            delegate: ColumnLayout {
                id: effect
                required property string modelData
                readonly property var row: rack.revision >= 0 ? rack.row(modelData) : ({})
                Layout.fillWidth: true
                spacing: 4

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        text: effect.row.number
                        font: AudioKit3.calloutBold
                        color: root.standalone ? root.Skin.audioColor3(root.appID) : root.Skin.accent
                        Accessible.ignored: true
                    }
                    Text {
                        objectName: "effectTitle." + effect.modelData
                        Layout.fillWidth: true
                        text: effect.row.title
                        font: AudioKit3.calloutBold
                        color: AudioKit3.ink(root.Skin)
                    }
                    BypassToggle3 {
                        objectName: "bypass." + effect.modelData
                        standalone: root.standalone
                        text: effect.row.bypassTitle
                        checked: effect.row.bypassed
                        font: AudioKit3.caption
                        accessibleName: effect.row.bypassLabel
                        onToggled: (checked) => rack.bypass(effect.modelData, checked)
                    }
                    AudioTool3 {
                        objectName: "move." + effect.modelData
                        icon: effect.row.moveIcon
                        title: effect.row.moveTitle
                        enabled: effect.row.moveEnabled
                        opacity: enabled ? 1 : 0.4
                        Accessible.name: effect.row.moveLabel
                        onAction: rack.swap()
                    }
                    AudioTool3 {
                        objectName: "remove." + effect.modelData
                        icon: "minus.circle"
                        title: effect.row.removeLabel
                        Accessible.name: effect.row.removeLabel
                        onAction: rack.remove(effect.modelData)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    opacity: effect.row.opacity
                    Repeater {
                        model: effect.row.controls ? effect.row.controls.length : 0
                        delegate: ColumnLayout {
                            id: control
                            required property int index
                            readonly property var facts: effect.row.controls[index]
                            Layout.fillWidth: true
                            spacing: 0
                            RowLayout {
                                Layout.fillWidth: true
                                Text {
                                    Layout.fillWidth: true
                                    text: control.facts.title
                                    font: AudioKit3.caption
                                    color: AudioKit3.muted(root.Skin)
                                }
                                Text {
                                    objectName: "readout." + effect.modelData + "." + control.index
                                    text: control.facts.readout
                                    font: AudioKit3.caption
                                    color: AudioKit3.ink(root.Skin)
                                }
                            }
                            AudioFader3 {
                                objectName: "control." + effect.modelData + "." + control.index
                                Layout.fillWidth: true
                                lower: control.facts.low
                                upper: control.facts.high
                                increment: control.facts.step
                                value: control.facts.value
                                title: control.facts.title
                                readout: control.facts.readout
                                tint: effect.row.inactive ? AudioKit3.muted(root.Skin)
                                                          : root.standalone ? root.Skin.audioColor3(root.appID) : root.Skin.track(2)
                                onChange: value => rack.change(effect.modelData, control.index, value)
                                onDrag: moving => rack.drag(moving)
                            }
                        }
                    }
                }
            }
        }
    }
}
