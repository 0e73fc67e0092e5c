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
    // The panel grows and shrinks with its chain along the same curve; only then, so an opened rack takes
    // its height at once.
    Behavior on implicitHeight {
        enabled: chainMoving.running
        Motion3Number { objectName: "chainHeightMotion"; kind: "selection" }
    }
    Timer {
        id: chainMoving
        interval: Motion3.duration("selection") + 100
    }

    PlaybackRackView3 {
        id: rack
        session: root.session
        appID: root.appID
        standalone: root.standalone
        onKindsChanged: {
            if (chain.filled) chainMoving.restart()
            chain.follow(kinds)
        }
    }

    // The rack's kinds as single insertions, removals and moves, so the list can animate each one. A
    // removed kind first fades out where it stood (`leaving`), then leaves the model and the rows below
    // slide up. It is filled before the list takes it: an opened rack shows its chain at once.
    ListModel {
        id: chain
        property bool filled: false
        function find(kind) {
            for (let j = 0; j < count; ++j)
                if (get(j).kind === kind) return j
            return -1
        }
        function follow(kinds) {
            for (let i = count - 1; i >= 0; --i) {
                if (kinds.indexOf(get(i).kind) >= 0) continue
                if (!filled || Motion3.reduced) remove(i)
                else setProperty(i, "leaving", true)
            }
            // The kept and new kinds in chain order, each after the one before it; a fading row keeps
            // its place.
            let after = -1
            for (let i = 0; i < kinds.length; ++i) {
                let at = find(kinds[i])
                if (at < 0) {
                    insert(after + 1, {kind: kinds[i], leaving: false})
                    at = after + 1
                } else {
                    if (get(at).leaving) setProperty(at, "leaving", false)
                    if (at < after) {
                        move(at, after, 1)
                        at = after
                    }
                }
                after = at
            }
        }
        function gone(kind) {
            const at = find(kind)
            if (at >= 0 && get(at).leaving) remove(at)
        }
    }
    Component.onCompleted: {
        chain.follow(rack.kinds)
        chain.filled = true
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
                            // Adding takes this entry out of the menu; done while its trigger runs,
                            // the menu loses the entry before it can close and stays drawn.
                            onTriggered: {
                                const kind = modelData.kind
                                addMenu.close()
                                Qt.callLater(() => rack.add(kind))
                            }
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

        // One row per insert in chain order. Rows keep their delegate while the chain changes, so an added
        // row fades in, a removed one fades out in place, and the others slide to their new places, all
        // along the selection curve (at once under reduced motion). The column is as tall as its rows.
        Column {
            id: effects
            objectName: "effectList." + root.appID
            Layout.fillWidth: true
            spacing: 6
            add: Transition {
                Motion3Number { objectName: "insertAddMotion"; property: "opacity"; from: 0; to: 1; kind: "selection" }
            }
            move: Transition {
                Motion3Number { objectName: "insertMoveMotion"; property: "y"; kind: "selection" }
                Motion3Number { property: "opacity"; to: 1; kind: "selection" }
            }
        Repeater {
            model: chain.filled ? chain : null
            delegate: ColumnLayout {
                id: effect
                required property string kind
                required property bool leaving
                // A removed effect's row keeps its last facts while it fades out, and then goes.
                readonly property var fresh: rack.revision >= 0 ? rack.row(kind) : ({})
                property var row: ({})
                onFreshChanged: if (fresh.title !== undefined) row = fresh
                Component.onCompleted: row = fresh
                objectName: "effectRow." + kind
                enabled: !leaving
                onLeavingChanged: {
                    fade.stop()
                    if (leaving) fade.start()
                    else opacity = 1
                }
                SequentialAnimation {
                    id: fade
                    Motion3Number { objectName: "insertRemoveMotion"; target: effect; property: "opacity"; to: 0; kind: "selection" }
                    ScriptAction { script: chain.gone(effect.kind) }
                }
                width: effects.width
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
                        objectName: "effectTitle." + effect.kind
                        Layout.fillWidth: true
                        text: effect.row.title
                        font: AudioKit3.calloutBold
                        color: AudioKit3.ink(root.Skin)
                    }
                    BypassToggle3 {
                        objectName: "bypass." + effect.kind
                        standalone: root.standalone
                        text: effect.row.bypassTitle
                        checked: effect.row.bypassed
                        font: AudioKit3.caption
                        accessibleName: effect.row.bypassLabel
                        onToggled: (checked) => rack.bypass(effect.kind, checked)
                    }
                    AudioTool3 {
                        objectName: "move." + effect.kind
                        icon: effect.row.moveIcon
                        title: effect.row.moveTitle
                        enabled: effect.row.moveEnabled
                        opacity: enabled ? 1 : 0.4
                        Accessible.name: effect.row.moveLabel
                        onAction: rack.swap()
                    }
                    AudioTool3 {
                        objectName: "remove." + effect.kind
                        icon: "minus.circle"
                        title: effect.row.removeLabel
                        Accessible.name: effect.row.removeLabel
                        onAction: rack.remove(effect.kind)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    opacity: effect.row.opacity
                    Behavior on opacity { Motion3Number { kind: "selection" } }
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
                                    objectName: "readout." + effect.kind + "." + control.index
                                    text: control.facts.readout
                                    font: AudioKit3.caption
                                    color: AudioKit3.ink(root.Skin)
                                }
                            }
                            AudioFader3 {
                                objectName: "control." + effect.kind + "." + control.index
                                Layout.fillWidth: true
                                lower: control.facts.low
                                upper: control.facts.high
                                increment: control.facts.step
                                value: control.facts.value
                                title: control.facts.title
                                readout: control.facts.readout
                                tint: effect.row.inactive ? AudioKit3.muted(root.Skin)
                                                          : root.standalone ? root.Skin.audioColor3(root.appID) : root.Skin.track(2)
                                onChange: value => rack.change(effect.kind, control.index, value)
                                onDrag: moving => rack.drag(moving)
                                Behavior on tint { Motion3Color { kind: "selection" } }
                            }
                        }
                    }
                }
            }
        }
        }
    }
}
