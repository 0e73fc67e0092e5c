import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Learning

// Ear practice on the stage `studio`: the question's note slots, a status line, listening, hints, retry,
// a new ending and its export, the settings and the way back. Texts follow the stage's language flag.
Item {
    id: root
    objectName: "practice.panel"
    property QtObject studio: null

    readonly property PracticePanelModel3 panel: model
    readonly property bool english: model.english
    function t(zh, en) { return english ? en : zh }
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"

    implicitWidth: 560
    implicitHeight: column.implicitHeight + 12

    // The panel's buttons leave the keyboard focus on the desk, so the computer keys keep playing the piano
    // and the space bar keeps stopping or playing the phrase after a click.
    component PanelPad: Pad { focusPolicy: Qt.NoFocus }

    PracticePanelModel3 {
        id: model
        studio: root.studio
    }

    // Escape leaves as Back does, the way it leaves the learning centre; a card or the leave question over
    // the panel keeps it for itself.
    Shortcut {
        sequence: StandardKey.Cancel
        enabled: root.visible && !leave.visible && !!root.studio && root.studio.sheet === ""
        onActivated: model.goBack()
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 5
        anchors.rightMargin: 5
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 10

        // 1. Back, and the settings.
        RowLayout {
            Layout.fillWidth: true
            PanelPad {
                objectName: "practice.back"
                text: model.back
                symbol: "chevron.left"
                h: 29
                onClicked: model.goBack()
            }
            Item { Layout.fillWidth: true }
            StudioMenuStyle3 {
                id: settingsButton
                objectName: "practice.settings"
                text: model.settings
                menu: settingsMenu
                focusPolicy: Qt.NoFocus
                Accessible.name: root.t("乐句长度、速度、间隔和音高提示", "Length, tempo, timing and pitch hints")
                contentItem: Face {
                    text: settingsButton.text
                    symbol: "slider.horizontal.3"
                    on: false
                    h: 29
                }
                Menu {
                    id: settingsMenu
                    objectName: "practice.settingsMenu"
                    MenuItem {
                        enabled: false
                        text: root.t("乐句长度", "Phrase length")
                    }
                    Repeater {
                        model: [3, 4, 5]
                        MenuItem {
                            required property int modelData
                            objectName: "practice.length" + modelData
                            readonly property bool current: root.panel.length === modelData
                            text: modelData + root.t(" 个音", " notes")
                            icon.source: current ? Symbols.source("checkmark", settingsButton.menuInk, "transparent") : ""
                            onTriggered: root.panel.chooseLength(modelData)
                        }
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "practice.slow"
                        text: root.t("慢速示范 · 60 BPM", "Slow playback · 60 BPM")
                        checkable: true
                        checked: model.slow
                        onTriggered: model.setSlow(checked)
                    }
                    MenuItem {
                        objectName: "practice.timing"
                        text: root.t("相邻音间隔提示", "Note timing hints")
                        checkable: true
                        checked: model.timing
                        onTriggered: model.setTiming(checked)
                    }
                    MenuItem {
                        objectName: "practice.adaptive"
                        text: root.t("本机自动提示", "Automatic hints · on device")
                        checkable: true
                        checked: model.adaptive
                        onTriggered: model.setAdaptive(checked)
                    }
                }
            }
        }

        // 2. The title.
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.t("玉阶听泉 · 练一句", "Jade Steps · Ear practice")
            color: Skin.accent
            font: Fonts.font(Skin.heading, "bold", 20)
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        // 3. The note slots.
        Row {
            objectName: "practice.cards"
            Layout.alignment: Qt.AlignHCenter
            spacing: 7
            readonly property real cardWidth: Math.min(86, (column.width - spacing * Math.max(model.cards.length - 1, 0))
                                                           / Math.max(model.cards.length, 1))
            Repeater {
                model: root.panel.cards
                Rectangle {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "practice.card" + index
                    width: parent.cardWidth
                    height: 59
                    radius: 10
                    color: Skin.isLight ? Skin.surface : Qt.rgba(0, 0, 0, 0.32)
                    border.width: 2
                    border.color: modelData.highlighted ? Skin.accent : "transparent"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.label
                    Accessible.description: modelData.value
                    Column {
                        anchors.centerIn: parent
                        spacing: 3
                        Item {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 16
                            height: 16
                            // The matched mark comes and goes with the selection motion.
                            Symbol {
                                anchors.centerIn: parent
                                opacity: card.modelData.matched ? 1 : 0
                                Behavior on opacity { Motion3Number { kind: "selection" } }
                                name: "checkmark.circle.fill"
                                color: Skin.accent
                                size: 14
                            }
                            Text {
                                anchors.centerIn: parent
                                opacity: card.modelData.matched ? 0 : 1
                                Behavior on opacity { Motion3Number { kind: "selection" } }
                                text: card.index + 1
                                color: Skin.muted
                                font: Fonts.font("system", "bold", 11)
                                Accessible.ignored: true
                            }
                        }
                        Text {
                            objectName: "practice.cardText" + card.index
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: card.width - 8
                            horizontalAlignment: Text.AlignHCenter
                            text: card.modelData.text
                            color: root.ink
                            font: Fonts.font("rounded", "bold", 19)
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 14
                            elide: Text.ElideNone
                            maximumLineCount: 1
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        // 4. The status line.
        Text {
            id: status
            objectName: "practice.status"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: model.status
            color: root.ink
            font: Fonts.font("system", "regular", 16)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            onTextChanged: if (!Motion3.reduced) fade.restart()
            Motion3Number { id: fade; target: status; property: "opacity"; from: 0.3; to: 1; kind: "selection" }
        }

        // 5. The listening and editing groups.
        GridLayout {
            Layout.alignment: Qt.AlignHCenter
            columns: column.width >= 520 ? 2 : 1
            columnSpacing: 9
            rowSpacing: 7
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 6
                PanelPad {
                    objectName: "practice.stop"
                    visible: model.stopShown
                    text: root.t("停止", "Stop")
                    symbol: "stop.fill"
                    on: true
                    onClicked: model.stop()
                }
                PanelPad {
                    objectName: "practice.original"
                    visible: model.compareShown
                    text: root.t("A 原句", "A Original")
                    symbol: "play.fill"
                    onClicked: model.listen()
                }
                PanelPad {
                    objectName: "practice.answer"
                    visible: model.compareShown
                    text: root.t("B 答句", "B My ending")
                    symbol: "play.fill"
                    on: true
                    onClicked: model.hearAnswer()
                }
                PanelPad {
                    objectName: "practice.listen"
                    visible: model.listenShown
                    text: root.t("示范", "Listen")
                    symbol: "play.fill"
                    on: true
                    onClicked: model.listen()
                }
                PanelPad {
                    objectName: "practice.hint"
                    visible: model.hintShown
                    text: root.t("提示", "Hint")
                    symbol: "lightbulb"
                    onClicked: model.hint()
                }
                PanelPad {
                    objectName: "practice.hide"
                    visible: model.hideShown
                    text: root.t("隐藏", "Hide")
                    symbol: "eye.slash"
                    onClicked: model.hide()
                }
            }
            RowLayout {
                objectName: "practice.editing"
                Layout.alignment: Qt.AlignHCenter
                spacing: 6
                enabled: !model.playing
                PanelPad {
                    objectName: "practice.retry"
                    text: root.t("重试", "Retry")
                    symbol: "arrow.counterclockwise"
                    onClicked: model.retry()
                }
                StudioMenuStyle3 {
                    id: endingButton
                    objectName: "practice.ending"
                    text: root.t("改结尾", "Ending")
                    menu: endingMenu
                    focusPolicy: Qt.NoFocus
                    contentItem: Face {
                        text: endingButton.text
                        symbol: "pencil"
                        on: model.endingOn
                        h: 32
                    }
                    Menu {
                        id: endingMenu
                        MenuItem {
                            objectName: "practice.endingNote"
                            text: root.t("自己弹最后一音", "Play the last note")
                            onTriggered: root.panel.chooseEnding(false)
                        }
                        MenuItem {
                            objectName: "practice.endingRest"
                            text: root.t("最后一拍休止", "Rest on the last beat")
                            onTriggered: root.panel.chooseEnding(true)
                        }
                    }
                }
                PanelPad {
                    objectName: "practice.export"
                    visible: model.exportShown
                    text: root.t("导出 MIDI", "Export MIDI")
                    onClicked: model.exportAnswer()
                }
            }
        }

        // 6. The octave, and where the practice stays.
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            PanelPad {
                objectName: "practice.octave"
                enabled: !model.playing
                text: model.octave
                symbol: "arrow.up.arrow.down"
                on: model.high
                h: 28
                onClicked: model.toggleOctave()
            }
            Text {
                text: root.t("仅本机 · 不录音", "On device · No recording")
                color: Skin.muted
                font: Fonts.font("system", "regular", 11)
            }
        }
    }

    Dialog {
        id: leave
        objectName: "practice.leave"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        // The desk sets light ink for its own labels; the dialog draws the skin's panel and its ink.
        palette.window: Skin.panel
        palette.base: Skin.panel
        palette.button: Skin.surface
        palette.windowText: root.ink
        palette.text: root.ink
        palette.buttonText: root.ink
        visible: model.confirmLeave
        title: root.t("离开前保留你的结尾？", "Keep your ending before leaving?")
        onRejected: model.confirmLeave = false
        onClosed: model.confirmLeave = false
        footer: DialogButtonBox {
            Button {
                objectName: "practice.leaveExport"
                text: root.t("导出 MIDI", "Export MIDI")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: model.exportAnswer()
            }
            Button {
                objectName: "practice.leaveDiscard"
                text: root.t("放弃结尾并返回", "Discard ending and leave")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: model.discardAndLeave()
            }
            Button {
                objectName: "practice.leaveStay"
                text: root.t("继续练习", "Keep practicing")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                onClicked: model.confirmLeave = false
            }
        }
    }
}
