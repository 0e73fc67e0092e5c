import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Panels

// The room panel: returns A and B, and the room scenes of return A. Every change is one install.
Item {
    id: root
    objectName: "RoomPanel3"
    property QtObject desk
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    function t(zh, en) { return english ? en : zh }
    property alias state: room
    implicitWidth: 333 * 2 + 215 + 26 * 2 + 20
    implicitHeight: 300

    RoomState3 { id: room; desk: root.desk; english: root.english }

    ScrollView {
        anchors.fill: parent
        contentWidth: content.implicitWidth + 20
        contentHeight: content.implicitHeight + 20
        RowLayout {
            id: content
            x: 10
            y: 10
            spacing: 26
            Repeater {
                model: room.returns
                ColumnLayout {
                    id: column
                    required property var modelData
                    required property int index
                    readonly property var r: modelData
                    Layout.preferredWidth: 333
                    Layout.alignment: Qt.AlignTop
                    spacing: 8
                    RowLayout {
                        Text {
                            text: column.r.name + "  ·  " + (column.r.ir ? root.t("卷积空间", "Convolution") : root.t("算法混响", "Algorithmic reverb"))
                            font.pixelSize: 15; font.bold: true; color: Skin.accent
                        }
                        Item { Layout.fillWidth: true }
                        Switch3 {
                            objectName: "room.enable." + column.index
                            text: root.t("启用", "Enable")
                            checked: column.r.enabled
                            onToggled: room.setEnabled(column.index, checked)
                        }
                    }
                    RowLayout {
                        spacing: 6
                        ComboBox {
                            Layout.preferredWidth: 106
                            displayText: root.t("房间预设", "Rooms")
                            model: room.presets
                            onActivated: function(i) { room.choosePreset(column.index, i) }
                        }
                        Pad {
                            objectName: "room.importIR." + column.index
                            text: root.t("导入 IR", "Import IR")
                            onClicked: room.importIR(column.index)
                        }
                        Pad {
                            objectName: "room.clearIR." + column.index
                            visible: column.r.ir
                            text: root.t("清除 IR", "Clear IR")
                            onClicked: room.clearIR(column.index)
                        }
                        Pad {
                            objectName: "room.hallIR." + column.index
                            visible: !column.r.ir && room.hallIRAvailable
                            text: root.t("实测 IR", "Hall IR")
                            onClicked: room.hallIR(column.index)
                        }
                    }
                    Fader3 {
                        Layout.fillWidth: true
                        name: root.t("返回量", "Return")
                        value: column.r.mix
                        onSend: function(v) { room.setValue(column.index, "mix", v) }
                    }
                    Fader3 {
                        Layout.fillWidth: true
                        enabled: !column.r.ir
                        name: root.t("衰减", "Decay")
                        value: column.r.decay
                        onSend: function(v) { room.setValue(column.index, "decay", v) }
                    }
                    Fader3 {
                        Layout.fillWidth: true
                        enabled: !column.r.ir
                        name: root.t("阻尼", "Damping")
                        value: column.r.damping
                        onSend: function(v) { room.setValue(column.index, "damping", v) }
                    }
                    Fader3 {
                        Layout.fillWidth: true
                        name: root.t("预延迟", "Pre-delay")
                        value: column.r.predelay
                        onSend: function(v) { room.setValue(column.index, "predelay", v) }
                    }
                    // Our response is generated, so only the first sentence of the caption holds.
                    Text {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: column.r.ir ? root.t("卷积采用导入的 IR。", "Convolution uses the loaded IR.")
                                          : root.t("支持 12 秒内的单声道、立体声 IR", "Mono or stereo IR up to 12 seconds.")
                        font.pixelSize: 11
                        color: Skin.muted
                    }
                }
            }
            ColumnLayout {
                Layout.preferredWidth: 215
                Layout.alignment: Qt.AlignTop
                spacing: 9
                Text { text: root.t("A · 场景编排", "A · Room scenes"); font.pixelSize: 15; font.bold: true; color: Skin.accent }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: root.t("场景随时间轴切换。使用混音台调节各轨发送量。", "Scenes follow the timeline. Adjust track sends in the mixer.")
                    font.pixelSize: 11
                    color: Skin.muted
                }
                StudioPress3 {
                    objectName: "room.writeA"
                    Layout.fillWidth: true
                    implicitHeight: 32
                    background: PanelButtonFace { text: root.t("在光标写入 A", "Write A at cursor"); symbol: "plus"; h: 32 }
                    onClicked: room.writeA()
                }
                Repeater {
                    model: room.cues
                    RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        Button { flat: true; palette.windowText: root.ink; text: modelData.label; onClicked: room.pressCue(modelData.beat) }
                        Item { Layout.fillWidth: true }
                        Button { flat: true; palette.windowText: Skin.accent; text: root.t("移除", "Remove"); onClicked: room.removeCue(modelData.beat) }
                    }
                }
            }
        }
    }
}
