import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame

// What the editor expects next, or the selected cable's controls, and the menu that focuses any node
// or selects any cable.
RowLayout {
    id: footer

    required property var editor
    required property color sendColour
    readonly property bool en: editor.english
    // The canvas's width decides, as the cable controls sit under it.
    readonly property bool compact: { editor.revision; return editor.viewportWidth() < 720 }
    readonly property color secondary: Skin.isLight ? Skin.muted : Qt.rgba(1, 1, 1, 0.64)
    function t(zh, en) { return footer.en ? en : zh }
    readonly property int status: {
        editor.revision
        if (editor.hasCable) return 1
        if (editor.picked !== "") return 2
        if (editor.notice !== "") return 3
        if (editor.zoom < 1) return 4
        if (editor.connected) return 5
        return 6
    }

    spacing: 8

    // Cable controls.
    RowLayout {
        objectName: "blueprint.cable"
        visible: footer.status === 1
        spacing: 6
        Text {
            visible: !footer.compact
            text: footer.editor.cableRoute
            color: Skin.accent
            font: Fonts.font("system", "regular", 12)
            Accessible.name: footer.editor.cableRoute.replace(" → ", footer.t(" 到 ", " to "))
        }
        Slider {
            id: gain
            objectName: "blueprint.gain"
            Layout.minimumWidth: 72
            Layout.preferredWidth: 180
            Layout.minimumHeight: 32
            from: -60
            to: 12
            stepSize: 0.5
            snapMode: Slider.SnapAlways
            palette.highlight: Skin.accent
            Accessible.name: footer.editor.cableRoute.replace(" → ", footer.t(" 到 ", " to ")) + " " + footer.t("连线增益", "Cable gain")
            Accessible.description: readout.text
            onPressedChanged: footer.editor.adjusting(pressed)
            onMoved: footer.editor.setGain(value)
            Binding on value {
                when: !gain.pressed
                value: footer.editor.cableGain
            }
        }
        Text {
            id: readout
            objectName: "blueprint.gainText"
            Layout.preferredWidth: 67
            horizontalAlignment: Text.AlignRight
            text: { footer.editor.revision; return footer.editor.gainText() }
            color: Skin.isLight ? "#202739" : "white"
            font: Fonts.font("monospaced", "regular", 12)
        }
        Pad {
            visible: !footer.compact
            objectName: "blueprint.mute"
            text: footer.editor.cableMuted ? footer.t("取消静音", "Unmute") : footer.t("静音", "Mute")
            symbol: footer.editor.cableMuted ? "speaker.slash.fill" : "speaker.wave.2"
            on: footer.editor.cableMuted
            h: 32
            onClicked: footer.editor.toggleMute()
        }
        Pad {
            visible: !footer.compact
            objectName: "blueprint.zeroGain"
            text: "0 dB"
            symbol: "arrow.counterclockwise"
            h: 32
            enabled: footer.editor.cableGain !== 0
            onClicked: footer.editor.resetGain()
        }
        Pad {
            visible: !footer.compact
            objectName: "blueprint.cut"
            text: footer.t("断开", "Cut")
            symbol: "scissors"
            h: 32
            onClicked: footer.editor.cut()
        }
        MenuPad3 {
            visible: footer.compact
            objectName: "blueprint.cableTools"
            symbol: footer.editor.cableMuted ? "speaker.slash.fill" : "ellipsis"
            on: footer.editor.cableMuted
            h: 32
            Accessible.name: footer.t("连线工具", "Cable tools")
            menu: Menu {
                MenuItem {
                    enabled: false
                    text: footer.editor.cableRoute.replace(" → ", footer.t(" 到 ", " to "))
                }
                MenuItem {
                    text: footer.editor.cableMuted ? footer.t("取消静音", "Unmute") : footer.t("静音", "Mute")
                    onTriggered: footer.editor.toggleMute()
                }
                MenuItem {
                    text: "0 dB"
                    enabled: footer.editor.cableGain !== 0
                    onTriggered: footer.editor.resetGain()
                }
                MenuItem {
                    text: footer.t("断开", "Cut")
                    onTriggered: footer.editor.cut()
                }
            }
        }
    }
    // A picked jack: the next step.
    RowLayout {
        visible: footer.status === 2
        spacing: 6
        Pad {
            objectName: "blueprint.cancel"
            text: footer.t("取消", "Cancel")
            symbol: "xmark"
            h: 32
            onClicked: footer.editor.clear()
        }
        Text {
            text: footer.editor.picked.endsWith(":send") ? footer.t("点按目标输入端口", "Tap the destination input")
                                                         : footer.t("点按上游输出端口", "Tap a source output")
            color: footer.sendColour
            font: Fonts.font("system", "regular", 12)
        }
    }
    Text {
        objectName: "blueprint.status"
        visible: footer.status > 2
        Layout.fillWidth: true
        maximumLineCount: 2
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        text: footer.status === 3 ? footer.editor.notice
            : footer.status === 4 ? footer.t("全图 · 点按节点放大编辑", "Overview · Tap a node to zoom in and edit")
            : footer.status === 5 ? footer.t("拖动标题移动节点 · 拖线或依次点两端连接 · 点线设置增益、静音或断开 · 拖动空白平移",
                                             "Drag a title to move. Drag or tap ports to patch. Select a cable for gain, mute or cut.")
            : footer.t("信号尚未接通，请连接输入与输出。", "No signal path. Connect the input to the output.")
        color: footer.status === 5 ? footer.secondary : Skin.accent
        font: Fonts.font("system", "regular", 12)
    }
    Item { Layout.fillWidth: footer.status <= 2 }

    StudioMenuStyle3 {
        id: focusMenu
        objectName: "blueprint.focusMenu"
        Layout.minimumHeight: 32
        symbol: "scope"
        text: { footer.editor.revision; return footer.editor.focusText() }
        color: Skin.accent
        Accessible.name: footer.t("定位节点或选择连线", "Focus a node or select a cable")
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        menu: Menu {
            id: nodes
            // With no cable to select, the submenu and its divider are not offered at all.
            readonly property bool cables: cableItems.count > 0
            Component.onCompleted: {
                for (let i = 0; i < 2; ++i) {
                    const entry = itemAt(i)
                    entry.visible = Qt.binding(() => nodes.cables)
                    entry.height = Qt.binding(() => nodes.cables ? entry.implicitHeight : 0)
                }
            }
            Menu {
                id: cableMenu
                objectName: "blueprint.cableMenu"
                title: footer.t("选择连线", "Select cable")
                Instantiator {
                    id: cableItems
                    // The routes themselves, not their count: an Instantiator over a number keeps its last
                    // object when the number falls to 0, and the cut cable would stay behind as an empty entry.
                    model: { footer.editor.revision; return footer.editor.cableRoutes() }
                    delegate: MenuItem {
                        required property int index
                        text: { footer.editor.revision; return footer.editor.cableMenuText(index) }
                        onTriggered: footer.editor.selectCable(index)
                    }
                    onObjectAdded: (index, object) => cableMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => cableMenu.removeItem(object)
                }
            }
            MenuSeparator {}
            Instantiator {
                model: footer.editor.ids
                delegate: MenuItem {
                    required property string modelData
                    text: { footer.editor.revision; return footer.editor.label(modelData) }
                    onTriggered: footer.editor.focus(modelData)
                }
                onObjectAdded: (index, object) => nodes.insertItem(index + 2, object)
                onObjectRemoved: (index, object) => nodes.removeItem(object)
            }
        }
    }
}
