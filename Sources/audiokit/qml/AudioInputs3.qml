import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit

// Which input channels of one interface feed which bus, and where each sits in the stereo field. The
// user edits a draft for every bus at once and applies it in one step; nothing reaches the patch before.
// The caller gives `session`, `port` ({id, name, channels, labels}), `apply` (called after a successful
// Apply; it closes the sheet), `dismiss` (closes it without applying) and optionally `startBus`.
FocusScope {
    id: sheet

    property QtObject session
    property var port: ({})
    property string startBus: ""
    property var apply: null
    property var dismiss: null
    readonly property alias inputs: state3
    readonly property bool english: StudioLanguage.english
    readonly property color muted: AudioKit3.muted(Skin)
    readonly property color highlight: AudioKit3.highlight(Skin)
    readonly property color accent: Skin.accent

    function t(zh, en) { return english ? en : zh }
    function cancel() { if (typeof dismiss === "function") dismiss() }
    function confirm() {
        if (!state3.canApply) return
        if (state3.apply() && typeof apply === "function") apply()
    }

    objectName: "audioInputs"
    implicitWidth: 414
    implicitHeight: state3.sheetHeight
    width: implicitWidth
    height: implicitHeight
    focus: true
    Keys.onEscapePressed: event => { event.accepted = true; cancel() }
    Keys.onReturnPressed: event => { event.accepted = true; confirm() }
    Keys.onEnterPressed: event => { event.accepted = true; confirm() }

    AudioInputsModel3 {
        id: state3
        session: sheet.session
        port: sheet.port
        startBus: sheet.startBus
    }

    // The channel rows' toggle: a plain button flipping `checked`, its circle lit when on; what it holds
    // is its label.
    component ChannelToggle: AbstractButton {
        id: toggle
        default property alias label: slot.data
        checkable: true
        padding: 0
        implicitHeight: Math.max(25, contentItem.implicitHeight)
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: checked
        background: Item {}
        contentItem: RowLayout {
            spacing: 9
            Symbol {
                objectName: "channelMark"
                Layout.alignment: Qt.AlignVCenter
                name: toggle.checked ? "checkmark.circle.fill" : "circle"
                size: 18
                color: toggle.checked ? sheet.highlight : sheet.muted
                Behavior on color { Motion3Color { kind: "selection" } }
            }
            Item {
                id: slot
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
            }
        }
    }

    AudioSheetFill3 { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 12

        Text {
            objectName: "inputsTitle"
            Layout.fillWidth: true
            text: state3.title
            font: Fonts.font("system", "bold", 15)
            color: AudioKit3.ink(sheet.Skin)
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: sheet.t("输入通道", "Input channels")
                color: sheet.muted
                font: AudioKit3.body
            }
            Item { Layout.fillWidth: true }
            AudioBusPicker3 {
                objectName: "inputsBus"
                buses: state3.buses
                current: state3.bus
                label: sheet.t("接到", "To")
                labelHidden: true
                accessibleName: sheet.t("目标总线", "Destination bus")
                onChosen: id => state3.bus = id
            }
        }

        AudioScroll3 {
            id: list
            objectName: "inputsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: rows.implicitHeight
            ScrollBar.vertical: ScrollBar { policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

            Column {
                id: rows
                width: list.width - 5
                spacing: 8
                Repeater {
                    model: state3.pairs
                    delegate: Rectangle {
                        id: pairRow
                        required property int index
                        readonly property int first: index * 2
                        readonly property bool hasSecond: first + 1 < state3.channels
                        readonly property bool paired: state3.revision >= 0 && state3.paired(first)
                        objectName: "pair." + first
                        width: rows.width
                        // Rows of 25 with 2 above and below, 6 above and below the pair.
                        height: (hasSecond ? 2 : 1) * 29 + 12
                        radius: 12
                        color: AudioKit3.inkAt(sheet.Skin, 0.06)

                        RowLayout {
                            id: pairContent
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            anchors.topMargin: 6
                            anchors.bottomMargin: 6
                            spacing: 12
                            Column {
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                                Repeater {
                                    model: pairRow.hasSecond ? 2 : 1
                                    delegate: Item {
                                        id: channelRow
                                        required property int index
                                        readonly property int ch: pairRow.first + index
                                        readonly property bool on: state3.revision >= 0 && state3.on(ch)
                                        readonly property string side: state3.revision >= 0 ? state3.side(ch) : ""
                                        width: parent.width
                                        height: 29
                                        ChannelToggle {
                                            id: toggle
                                            objectName: "channel." + channelRow.ch
                                            y: 2
                                            width: parent.width
                                            checked: channelRow.on
                                            Accessible.name: "IN " + (channelRow.ch + 1) + " " + state3.label(channelRow.ch)
                                            onToggled: state3.toggle(channelRow.ch)
                                            RowLayout {
                                                anchors.fill: parent
                                                Text {
                                                    Layout.preferredWidth: 52
                                                    text: "IN " + (channelRow.ch + 1)
                                                    font: Fonts.font("monospaced", "medium", 13)
                                                    color: AudioKit3.ink(sheet.Skin)
                                                }
                                                Text {
                                                    objectName: "channelName." + channelRow.ch
                                                    Layout.fillWidth: true
                                                    text: state3.revision >= 0 ? state3.label(channelRow.ch) : ""
                                                    color: sheet.muted
                                                    font: AudioKit3.body
                                                    elide: Text.ElideRight
                                                    maximumLineCount: 1
                                                }
                                                Text {
                                                    objectName: "side." + channelRow.ch
                                                    visible: channelRow.side !== ""
                                                    text: channelRow.side
                                                    font: Fonts.font("system", "bold", 13)
                                                    color: sheet.highlight
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                            Button {
                                id: stereo
                                objectName: "stereo." + pairRow.first
                                visible: pairRow.hasSecond
                                Layout.alignment: Qt.AlignVCenter
                                hoverEnabled: true
                                padding: 6
                                leftPadding: 12
                                rightPadding: 12
                                Accessible.name: sheet.t("立体声", "Stereo")
                                readonly property string accessibleValue: pairRow.paired ? sheet.t("已配对", "Paired") : sheet.t("独立", "Independent")
                                Accessible.description: accessibleValue
                                AudioTip3 {
                                    text: pairRow.paired ? sheet.t("将这两路恢复为居中", "Center both channels")
                                                         : sheet.t("分别接到左、右声道", "Pan the pair left and right")
                                    over: stereo.hovered
                                    pressed: stereo.pressed
                                }
                                readonly property color tint: pairRow.paired ? sheet.highlight : sheet.muted
                                contentItem: Row {
                                    spacing: 5
                                    Symbol {
                                        objectName: "stereoMark." + pairRow.first
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: pairRow.paired ? "link" : "link.badge.plus"
                                        color: stereo.tint
                                        size: 13
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: sheet.t("立体声", "Stereo")
                                        color: stereo.tint
                                        font: AudioKit3.callout
                                    }
                                }
                                background: Rectangle {
                                    radius: height / 2
                                    color: AudioKit3.inkAt(sheet.Skin, stereo.down ? 0.16 : stereo.hovered ? 0.11 : 0.07)
                                    border.width: 1
                                    border.color: AudioKit3.inkAt(sheet.Skin, 0.18)
                                }
                                onClicked: state3.stereo(pairRow.first)
                            }
                        }
                    }
                }
            }
        }

        Text {
            objectName: "inputsError"
            visible: state3.error !== ""
            Layout.fillWidth: true
            text: state3.error
            color: sheet.accent
            font: AudioKit3.body
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "inputsCount"
                text: sheet.english ? state3.count + " selected" : "已选 " + state3.count + " 路"
                color: sheet.muted
                font: AudioKit3.body
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "inputsCancel"
                text: sheet.t("取消", "Cancel")
                onClicked: sheet.cancel()
            }
            Button {
                objectName: "inputsApply"
                text: sheet.t("应用", "Apply")
                highlighted: true
                enabled: state3.canApply
                onClicked: sheet.confirm()
            }
        }
    }
}
