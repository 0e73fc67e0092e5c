import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Editors

// The automation lanes of the focused track: lane and zoom menus with the readout above the plot, the
// tools below it. Every finished drag, preset and button is one edit of the desk.
Rectangle {
    id: editor
    objectName: "Automation3"
    required property QtObject desk
    // The dock hands every view its window state too; these editors need only the desk.
    property QtObject view: null
    readonly property bool english: StudioLanguage.english
    readonly property bool compact: width < 680
    readonly property var shapes: ["linear", "smooth", "hold"]
    function t(zh, en) { return english ? en : zh }

    implicitWidth: 900
    implicitHeight: 275
    radius: Skin.isCandy ? 15 : 9
    color: Skin.isClassic ? Qt.rgba(37 / 255, 33 / 255, 31 / 255, 1) : Skin.surface
    border.width: 1
    border.color: Qt.rgba(Skin.accent.r, Skin.accent.g, Skin.accent.b, 0.18)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 9
        spacing: 7

        RowLayout {
            Layout.fillWidth: true
            spacing: 5
            StudioMenuStyle3 {
                objectName: "automation.lane"
                text: plot.laneName
                color: Skin.accent
                symbol: "chevron.down"
                menu: laneMenu
                Menu {
                    id: laneMenu
                    Repeater {
                        model: 7
                        MenuItem {
                            required property int index
                            text: plot.name(index) + (plot.laneCount(index) > 0 ? " · " + plot.laneCount(index) : "")
                            checkable: true
                            checked: plot.lane === index
                            onTriggered: plot.lane = index
                        }
                    }
                }
            }
            Label {
                objectName: "automation.readout"
                text: plot.readout
                color: Skin.accent
                font.family: "monospace"
                font.weight: Font.DemiBold
                font.pixelSize: editor.compact ? 11 : 13
                elide: Text.ElideRight
            }
            Item { Layout.fillWidth: true }
            Label {
                visible: !editor.compact
                text: plot.drawing ? editor.t("拖动画线", "Drag to draw") : editor.t("点按添加 · 拖动调整", "Tap to add · Drag to move")
                color: Skin.isLight ? Skin.muted : Qt.rgba(1, 1, 1, 0.64)
                font.pixelSize: 11
            }
            StudioMenuStyle3 {
                objectName: "automation.zoom"
                text: plot.zoomName
                symbol: "scope"
                color: plot.zoom !== 0 ? Skin.accent : (Skin.isLight ? "#202739" : "white")
                menu: zoomMenu
                Menu {
                    id: zoomMenu
                    Repeater {
                        model: [0, 8, 4, 2, 1]
                        MenuItem {
                            required property int modelData
                            text: plot.zoomTitle(modelData)
                            checkable: true
                            checked: plot.zoom === modelData
                            onTriggered: plot.zoom = modelData
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 6
            color: Skin.base
            clip: true
            // A new lane fades in, as every selection change does.
            readonly property int shownLane: plot.lane
            onShownLaneChanged: if (!Motion3.reduced) laneChange.restart()
            Motion3Number { id: laneChange; target: plot; property: "opacity"; from: 0.4; to: 1; kind: "selection" }
            AutomationCanvas3 {
                id: plot
                objectName: "automation.plot"
                anchors.fill: parent
                desk: editor.desk
                skin: Skin.skin
                english: editor.english
                Accessible.role: Accessible.Graphic
                Accessible.name: plot.laneName + editor.t("自动化", " automation")
                Accessible.description: plot.readout
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 5
            Pad {
                objectName: "automation.draw"
                text: editor.compact ? "" : editor.t("画笔", "Draw")
                symbol: "pencil"
                on: plot.drawing
                h: 30
                Accessible.name: editor.t("自由绘制", "Freehand drawing")
                onClicked: plot.drawing = !plot.drawing
            }
            Pad {
                objectName: "automation.snap"
                text: editor.compact ? "" : editor.t("十六分", "1/16")
                symbol: "square.grid.3x3"
                on: plot.snap
                h: 30
                Accessible.name: editor.t("吸附十六分音符", "Snap to sixteenth notes")
                onClicked: plot.snap = !plot.snap
            }
            Repeater {
                model: editor.compact ? [] : editor.shapes
                Pad {
                    required property string modelData
                    objectName: "automation.shape." + modelData
                    text: plot.shapeTitle(modelData)
                    on: plot.shape === modelData
                    h: 30
                    onClicked: plot.setShape(modelData)
                }
            }
            StudioMenuStyle3 {
                visible: editor.compact
                text: plot.shapeTitle(editor.shapes.indexOf(plot.shape) >= 0 ? plot.shape : "linear")
                symbol: "chevron.down"
                menu: shapeMenu
                Menu {
                    id: shapeMenu
                    Repeater {
                        model: editor.shapes
                        MenuItem {
                            required property string modelData
                            text: plot.shapeTitle(modelData)
                            onTriggered: plot.setShape(modelData)
                        }
                    }
                }
            }
            Item { Layout.fillWidth: true }
            StudioMenuStyle3 {
                objectName: "automation.presets"
                text: editor.t("预设", "Presets")
                symbol: "chevron.down"
                menu: presetMenu
                Menu {
                    id: presetMenu
                    MenuItem {
                        text: plot.zoom !== 0 ? editor.t("替换可见区间", "Replace visible range") : editor.t("替换全曲", "Replace entire song")
                        enabled: false
                    }
                    MenuItem { text: editor.t("渐强", "Crescendo"); onTriggered: plot.ramp(1) }
                    MenuItem { text: editor.t("渐弱", "Diminuendo"); onTriggered: plot.ramp(0) }
                    MenuItem { text: editor.t("恢复默认值", "Restore default"); onTriggered: plot.ramp(-1) }
                    MenuSeparator {}
                    MenuItem {
                        text: editor.t("清空整条曲线", "Clear entire curve")
                        enabled: plot.count > 0
                        onTriggered: confirm.open()
                    }
                }
            }
            Pad {
                objectName: "automation.remove"
                text: editor.compact ? "" : editor.t("移除", "Remove")
                symbol: "trash"
                h: 30
                enabled: plot.hasSelection
                Accessible.name: editor.t("移除所选控制点", "Remove selected point")
                onClicked: plot.removeSelected()
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "automation.confirmClear"
        anchors.centerIn: parent
        modal: true
        title: editor.english ? "Clear all " + plot.laneName + " automation on this track?"
                              : "清空整轨的" + plot.laneName + "自动化？"
        footer: DialogButtonBox {
            Button {
                text: editor.t("清空曲线", "Clear curve")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { plot.clear(); confirm.close() }
            }
            Button {
                text: editor.t("取消", "Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: confirm.close()
            }
        }
    }
}
