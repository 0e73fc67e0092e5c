import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Editors

// The bar operations sheet: quantize, repeat or declare a key over a range of bars of the snapshot the
// sheet opened on; a review proposes the change, and Apply installs it as one edit.
Dialog {
    id: dialog
    objectName: "barEditor"
    required property QtObject sheet
    property bool english: false
    // The sheet sits in the window's overlay, outside the editor's skin scope: it takes the skin by name.
    property string skin: ""

    Item { id: skinned; visible: false; Skin.skin: dialog.skin }
    palette.windowText: skinned.Skin.titleInk
    palette.text: skinned.Skin.titleInk

    function t(zh, en) { return english ? en : zh }

    modal: true
    width: 440
    height: 540
    anchors.centerIn: parent
    padding: 12
    closePolicy: Popup.CloseOnEscape
    visible: true
    onRejected: sheet.cancel()
    onClosed: if (sheet) sheet.cancel()

    background: Rectangle { color: skinned.Skin.panel; radius: skinned.Skin.radius; border.color: skinned.Skin.outline }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        // The frame's controls below draw in the sheet's skin.
        Skin.skin: dialog.skin

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: dialog.t("小节编辑", "Bar edits")
            font.bold: true
            font.pixelSize: 15
            color: skinned.Skin.titleInk
        }
        // The three operations as the skin's panel buttons, the chosen one lit.
        RowLayout {
            id: modes
            objectName: "barMode"
            Layout.fillWidth: true
            spacing: 4
            Accessible.role: Accessible.PageTabList
            Accessible.name: dialog.t("操作", "Operation")
            Repeater {
                model: [dialog.t("量化起音", "Quantize"), dialog.t("重复乐句", "Repeat"), dialog.t("调号", "Key")]
                Pad {
                    required property string modelData
                    required property int index
                    objectName: "barMode." + index
                    Layout.fillWidth: true
                    text: modelData
                    on: sheet.mode === index
                    h: 30
                    Accessible.role: Accessible.PageTab
                    onClicked: sheet.mode = index
                }
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ColumnLayout {
                width: dialog.availableWidth
                spacing: 8

                Stepper {
                    keysName: "bar.first"
                    label: dialog.t("起始小节  ", "Start bar  ") + (sheet.first + 1)
                    value: sheet.first
                    to: sheet.bars - 1
                    onMoved: (v) => sheet.first = v
                }

                // Quantize and repeat.
                ColumnLayout {
                    visible: sheet.mode !== 2
                    spacing: 8
                    Stepper {
                        keysName: "bar.count"
                        label: dialog.t("小节数  ", "Bar count  ") + sheet.count
                        value: sheet.count
                        from: 1
                        to: sheet.bars - sheet.first
                        onMoved: (v) => sheet.requested = v
                    }
                    Stepper {
                        keysName: "bar.destination"
                        visible: sheet.mode === 1
                        label: dialog.t("目标小节  ", "Destination bar  ") + (sheet.destination + 1)
                        value: sheet.destination
                        to: sheet.bars - 1
                        onMoved: (v) => sheet.destination = v
                    }
                    Stepper {
                        keysName: "bar.copies"
                        visible: sheet.mode === 1
                        label: dialog.t("副本数  ", "Copies  ") + sheet.copies
                        value: sheet.copies
                        from: 1
                        to: sheet.bars
                        onMoved: (v) => sheet.copies = v
                    }
                    Caption {
                        visible: sheet.mode === 1
                        text: dialog.t("每段须与原段等长，不覆盖已有音符。", "Each copy must fit an equal beat span. Existing notes stay in place.")
                    }
                    RowLayout {
                        visible: sheet.mode === 0
                        Label { text: dialog.t("网格", "Grid"); color: skinned.Skin.titleInk }
                        ComboBox {
                            objectName: "barGrid"
                            model: { dialog.english; return [0, 1, 2, 3, 4, 5, 6, 7].map(i => sheet.gridLabel(i)) }
                            currentIndex: [1, 2, 3, 4, 6, 8, 12, 16].indexOf(sheet.grid)
                            onActivated: i => sheet.grid = sheet.gridSteps(i)
                        }
                    }
                    Caption {
                        visible: sheet.mode === 0
                        text: dialog.t("仅移动起音，保留时值、力度和演奏延迟。", "Move note starts only. Keep length, velocity and timing offsets.")
                    }
                    Caption {
                        text: dialog.t("跳过跨选区边界的长音。录音、自动化与效果场景保持原样。",
                                       "Skip notes that cross the selection edges. Keep audio, automation and effect scenes.")
                        opacity: 0.7
                    }
                    Pad {
                        objectName: "bar.selectAll"
                        text: dialog.t("全选乐器轨", "Select all instrument tracks")
                        h: 30
                        onClicked: sheet.selectAll()
                    }
                    Repeater {
                        model: sheet.instruments
                        Switch3 {
                            required property int modelData
                            objectName: "bar.track." + modelData
                            Layout.fillWidth: true
                            text: { dialog.english; return sheet.trackLabel(modelData) }
                            checked: sheet.tracks.indexOf(modelData) >= 0
                            onToggled: sheet.setTrack(modelData, checked)
                        }
                    }
                }

                // Key.
                ColumnLayout {
                    visible: sheet.mode === 2
                    spacing: 8
                    Switch3 {
                        objectName: "declareKey"
                        text: dialog.t("在本小节声明调号", "Declare a key at this bar")
                        checked: sheet.declare
                        onToggled: sheet.declare = checked
                    }
                    RowLayout {
                        visible: sheet.declare
                        Label { text: dialog.t("调式", "Mode"); color: skinned.Skin.titleInk }
                        ComboBox {
                            objectName: "keyMode"
                            model: [dialog.t("大调", "Major"), dialog.t("小调", "Minor")]
                            currentIndex: sheet.minor ? 1 : 0
                            onActivated: i => sheet.minor = i === 1
                        }
                    }
                    RowLayout {
                        visible: sheet.declare
                        Label { text: dialog.t("主音", "Tonic"); color: skinned.Skin.titleInk }
                        ComboBox {
                            objectName: "keyTonic"
                            model: { sheet.minor; const list = []; for (let f = -7; f <= 7; ++f) list.push(sheet.keyEntry(f)); return list }
                            currentIndex: sheet.fifths + 7
                            onActivated: i => sheet.fifths = i - 7
                        }
                    }
                    Caption {
                        text: dialog.t("调号适用于全曲所有声部，直到下一次转调。关闭会沿用前一调号。不会改变音高。",
                                       "Applies to all parts until the next key change. Turn off to inherit the previous key. Pitches stay unchanged.")
                        opacity: 0.7
                    }
                }
            }
        }

        Label {
            objectName: "barStatus"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            visible: text !== ""
            text: sheet.stale ? dialog.t("工程已更新，请重新打开小节编辑。", "The project changed. Reopen Bar edits.") : sheet.warning
            color: sheet.stale ? skinned.Skin.titleInk : "orange"
        }

        RowLayout {
            Layout.fillWidth: true
            Pad { objectName: "bar.cancel"; text: dialog.t("取消", "Cancel"); onClicked: sheet.cancel() }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "reviewChanges"
                text: dialog.t("检查改动", "Review changes")
                on: true
                enabled: sheet.canReview
                onClicked: sheet.review()
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "barConfirm"
        title: dialog.t("确认改动", "Review changes")
        modal: true
        anchors.centerIn: parent
        Label { text: sheet.summary }
        footer: DialogButtonBox {
            Button { text: dialog.t("应用", "Apply"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            Button { text: dialog.t("返回", "Back"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onAccepted: sheet.apply()
        onRejected: sheet.back()
        onClosed: if (sheet.proposed) sheet.back()
    }

    Connections {
        target: dialog.sheet
        function onChanged() { if (dialog.sheet.proposed && !confirm.visible) confirm.open() }
    }

    // The label says the number; the frame's stepper beside it only nudges it.
    component Stepper: RowLayout {
        // The stepper's name; its keys add ".down" and ".up".
        property alias keysName: keys.objectName
        property alias label: keys.label
        property alias value: keys.value
        property alias from: keys.from
        property alias to: keys.to
        signal moved(int value)
        Label { text: keys.label; color: skinned.Skin.titleInk; Layout.fillWidth: true }
        Stepper3 { id: keys; Skin.skin: dialog.skin; onMoved: (v) => parent.moved(v) }
    }

    component Caption: Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: skinned.Skin.titleInk
    }
}
