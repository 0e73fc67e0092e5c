import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Quillmar.Frame
import Quillmar.Learning
import Quillmar.Studio

// The duet game's page over a session the learning centre owns: the step's title and prompt, the
// phrases as beat cells, the transport, the answers or the finishing panel. It plays through a private
// player and offers the session's undo to the Edit menu while it shows.
Item {
    id: root
    objectName: "DuetView3"
    property QtObject session: null
    property string device: ""
    property QtObject protection: null
    // Opens a piece (project text) in the studio; null where there is no studio.
    property var open: null
    // The window's phase (0 active, 1 inactive, 2 background), as the centre hands it over.
    property int phase: 0

    readonly property DuetViewModel3 model: model
    readonly property bool english: StudioLanguage.english
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    readonly property int step: model.step
    function t(zh, en) { return english ? en : zh }
    onEnglishChanged: model.refresh()
    // The page moves with the step.
    onStepChanged: arrive.restart()
    Motion3Number { id: arrive; target: column; property: "opacity"; from: 0.35; to: 1; kind: "navigation" }

    implicitWidth: 680
    implicitHeight: column.implicitHeight + 16

    DuetViewModel3 {
        id: model
        session: root.session
        device: root.device
        protection: root.protection
        active: root.visible
        phase: root.phase
        canOpen: typeof root.open === "function"
    }

    EditFocus3 {
        key: EditFocus3.MusicEdits
        source: root.visible ? model.commands : null
        scene: true
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(4, (scroller.width - width) / 2)
            width: Math.min(680, scroller.width - 8)
            spacing: 15
            opacity: 1

            // Header.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Symbol { name: "music.note.list"; color: Skin.accent }
                Label {
                    text: root.t("小小二重奏", "A little duet")
                    color: Skin.accent
                    font.bold: true
                    font.pixelSize: 17
                }
                Item { Layout.fillWidth: true }
                Pad {
                    objectName: "duet.quiet"
                    h: 44
                    on: model.quiet
                    text: ""
                    symbol: model.quiet ? "speaker.slash.fill" : "speaker.wave.2"
                    Accessible.name: model.quiet ? root.t("打开自动试听", "Enable automatic playback")
                                                 : root.t("关闭自动试听", "Turn off automatic playback")
                    onClicked: model.toggleQuiet()
                }
                Pad {
                    objectName: "duet.undo"
                    h: 44
                    text: ""
                    symbol: "arrow.uturn.backward"
                    enabled: model.canUndo
                    Accessible.name: model.undoTitle
                    onClicked: model.undo()
                }
                Pad {
                    objectName: "duet.redo"
                    h: 44
                    text: ""
                    symbol: "arrow.uturn.forward"
                    enabled: model.canRedo
                    Accessible.name: model.redoTitle
                    onClicked: model.redo()
                }
            }

            // Title and prompt.
            ColumnLayout {
                id: heading
                Layout.fillWidth: true
                spacing: 8
                // A plain text, so that the heading role is not replaced by a label's own.
                Text {
                    objectName: "duet.title"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: model.title
                    color: root.ink
                    font.bold: true
                    font.pixelSize: 24
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Label {
                    objectName: "duet.prompt"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: model.prompt
                    color: Skin.muted
                    font.pixelSize: 14
                }
            }

            // Phrases.
            GridLayout {
                id: phrases
                Layout.fillWidth: true
                readonly property bool wide: width >= 2 * 294 + 20
                columns: root.step === 2 && wide ? 2 : 1
                columnSpacing: 20
                rowSpacing: 14
                Phrase {
                    objectName: "duet.phrase.call"
                    visible: root.step !== 1
                    Layout.fillWidth: true
                    Layout.minimumWidth: phrases.columns === 2 ? 294 : 0
                    reply: false
                    zheng: model.guzheng
                    tall: root.step !== 2
                    english: root.english
                    ink: root.ink
                    cells: model.callCells
                }
                Phrase {
                    objectName: "duet.phrase.reply"
                    visible: root.step !== 0
                    Layout.fillWidth: true
                    Layout.minimumWidth: phrases.columns === 2 ? 294 : 0
                    reply: true
                    zheng: model.guzheng
                    tall: root.step !== 2
                    english: root.english
                    ink: root.ink
                    cells: model.replyCells
                }
            }

            // Transport.
            Flow {
                id: transport
                Layout.fillWidth: true
                spacing: 10
                Pad {
                    objectName: "duet.play"
                    h: 46
                    on: true
                    text: model.busy ? root.t("停止", "Stop")
                                     : root.step === 2 ? root.t("听两句", "Play both") : root.t("听四拍", "Hear four beats")
                    symbol: model.busy ? "stop.fill" : "play.fill"
                    onClicked: model.busy ? model.stop() : model.play(false)
                }
                Pad {
                    objectName: "duet.swap"
                    visible: root.step === 2
                    h: 44
                    text: model.guzheng ? root.t("换成两架钢琴", "Try two pianos") : root.t("换回古筝", "Bring back guzheng")
                    symbol: "arrow.left.arrow.right"
                    onClicked: model.swap()
                }
                Pad {
                    objectName: "duet.original"
                    visible: root.step !== 2 && model.chosen
                    h: 44
                    text: root.t("听原句", "Original")
                    symbol: "ear"
                    onClicked: model.play(true)
                }
            }

            // Answers.
            ColumnLayout {
                objectName: "duet.answers"
                visible: root.step !== 2
                Layout.fillWidth: true
                spacing: 15
                // The row is centred on the page by its own width alone, so what appears under it after a
                // choice (Next, the response) never moves the answers under the pointer.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: answerRow.implicitHeight
                    RowLayout {
                        id: answerRow
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(410, parent.width)
                        spacing: 10
                        Repeater {
                            model: root.step !== 2 ? root.model.choices : []
                            delegate: StudioPress3 {
                                id: answer
                                required property var modelData
                                objectName: "duet.pick." + modelData.raw
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                implicitHeight: 52
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.name
                                Accessible.selectable: true
                                Accessible.selected: modelData.chosen
                                contentItem: Item {
                                    implicitHeight: 52
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: Skin.radius
                                        color: answer.modelData.chosen ? Skin.accent : Skin.surface
                                    }
                                    Label {
                                        anchors.centerIn: parent
                                        text: answer.modelData.name
                                        font.bold: true
                                        font.pixelSize: 19
                                        color: answer.modelData.chosen ? (Skin.isLight ? "white" : Skin.base) : root.ink
                                    }
                                }
                                onClicked: root.model.pick(modelData.raw)
                            }
                        }
                    }
                }
                Pad {
                    objectName: "duet.next"
                    visible: model.chosen
                    Layout.alignment: Qt.AlignHCenter
                    h: 46
                    on: true
                    symbol: "arrow.right"
                    text: root.step === 0 ? root.t("接下一句", "Add a reply") : root.t("听我的小曲", "Play my duet")
                    onClicked: model.next()
                }
                Label {
                    objectName: "duet.response"
                    visible: model.chosen
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: model.response
                    color: Skin.muted
                    font.pixelSize: 13
                }
            }

            // Finishing panel.
            ColumnLayout {
                objectName: "duet.finish"
                visible: root.step === 2
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    objectName: "duet.keep"
                    Layout.fillWidth: true
                    spacing: 6
                    readonly property QtObject keeper: model.keeper
                    Pad {
                        objectName: "practice.keep"
                        Layout.fillWidth: true
                        h: 44
                        text: parent.keeper.text
                        symbol: parent.keeper.symbol
                        enabled: !parent.keeper.kept && !parent.keeper.writing
                        onClicked: parent.keeper.keep()
                    }
                    Label {
                        objectName: "practice.keep.status"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        font.pixelSize: 13
                        text: parent.keeper.status
                        color: parent.keeper.problem !== "" ? Skin.accent : Skin.muted
                    }
                }
                Pad {
                    objectName: "duet.open"
                    visible: model.openOffered
                    Layout.fillWidth: true
                    h: 44
                    on: true
                    symbol: "square.and.arrow.up"
                    text: root.t("在编曲台打开", "Open in Studio")
                    onClicked: {
                        model.stop()
                        confirm.open()
                    }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 380
                    Layout.maximumWidth: 380
                    Layout.minimumHeight: 44
                    StudioPress3 {
                        objectName: "duet.revise"
                        text: root.t("改结尾", "Change ending")
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        contentItem: Label {
                            text: parent.text
                            color: Skin.accent
                            font.pixelSize: 15
                            verticalAlignment: Text.AlignVCenter
                        }
                        implicitHeight: 44
                        onClicked: model.revise()
                    }
                    Item { Layout.fillWidth: true }
                    StudioPress3 {
                        objectName: "duet.restart"
                        text: root.t("再做一首", "Start over")
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        contentItem: Label {
                            text: parent.text
                            color: Skin.accent
                            font.pixelSize: 15
                            verticalAlignment: Text.AlignVCenter
                        }
                        implicitHeight: 44
                        onClicked: model.restart()
                    }
                }
            }

            Label {
                objectName: "duet.message"
                visible: text !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: model.message
                color: model.messageIsError ? Skin.accent : root.ink
                font.pixelSize: model.messageIsError ? 14 : 13
            }
        }
    }

    // A phrase: its instrument, its name and four beat cells.
    component Phrase: ColumnLayout {
        id: phrase
        property bool reply: false
        property bool zheng: true
        property bool tall: true
        property bool english: false
        property color ink: "white"
        property var cells: []
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            Label {
                text: phrase.reply && phrase.zheng ? (phrase.english ? "Guzheng" : "古筝")
                                                   : (phrase.english ? "Piano" : "钢琴")
                font.bold: true
                color: phrase.ink
            }
            Item { Layout.fillWidth: true }
            Label {
                text: phrase.reply ? (phrase.english ? "Reply" : "回答") : (phrase.english ? "Call" : "提问")
                color: Skin.muted
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            spacing: 8
            Repeater {
                model: phrase.cells
                delegate: Beat {
                    required property var modelData
                    required property int index
                    objectName: (phrase.reply ? "duet.reply." : "duet.call.") + index
                    cell: modelData
                    number: index + 1
                    tall: phrase.tall
                    ink: phrase.ink
                    colour: Skin.track([4, 3, 0, 2][index])
                }
            }
        }
    }

    // One beat: filled in its colour when it has a pitch, else a dashed outline on the base colour.
    component Beat: Item {
        id: beat
        property var cell: ({})
        property int number: 1
        property bool tall: true
        property color ink: "white"
        property color colour: "gray"
        readonly property bool current: cell.current === true
        readonly property bool filled: cell.filled === true
        readonly property color edge: current ? ink : colour
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: tall ? 96 : 76
        Accessible.role: Accessible.StaticText
        Accessible.name: cell.label !== undefined ? cell.label : ""
        transform: Translate {
            y: beat.current ? -4 : 0
            Behavior on y { Motion3Number { kind: "selection" } }
        }
        Rectangle {
            anchors.fill: parent
            radius: Skin.radius
            color: beat.filled ? beat.colour : Skin.base
            border.width: beat.filled || beat.current ? (beat.current ? 4 : 2) : 0
            border.color: beat.edge
            visible: beat.filled || !beat.current
        }
        Shape {
            objectName: "dashes"
            visible: !beat.filled
            anchors.fill: parent
            ShapePath {
                id: dash
                strokeColor: beat.edge
                strokeWidth: beat.current ? 4 : 2
                strokeStyle: ShapePath.DashLine
                // Five drawn, four left out, in units of the stroke width.
                dashPattern: [5 / strokeWidth, 4 / strokeWidth]
                fillColor: "transparent"
                readonly property real inset: strokeWidth / 2
                startX: inset; startY: inset
                PathLine { x: beat.width - dash.inset; y: dash.inset }
                PathLine { x: beat.width - dash.inset; y: beat.height - dash.inset }
                PathLine { x: dash.inset; y: beat.height - dash.inset }
                PathLine { x: dash.inset; y: dash.inset }
            }
        }
        Column {
            anchors.centerIn: parent
            spacing: 6
            readonly property color textColour: beat.filled ? (Skin.isLight ? "white" : Skin.base) : beat.colour
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: beat.number
                font.bold: true
                font.pixelSize: 13
                color: parent.textColour
                Accessible.ignored: true
            }
            Label {
                objectName: "name"
                anchors.horizontalCenter: parent.horizontalCenter
                text: beat.cell.name !== undefined ? beat.cell.name : ""
                font.bold: true
                font.pixelSize: 22
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 16
                width: Math.min(implicitWidth, beat.width - 8)
                horizontalAlignment: Text.AlignHCenter
                color: parent.textColour
                Accessible.ignored: true
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "duet.confirmOpen"
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        title: root.t("将保留当前工程的版本，打开二重奏。", "Keep a version of the current project and open the duet?")
        padding: 16
        background: Rectangle {
            color: Skin.panel
            radius: 12
            border.color: Skin.outline
        }
        header: Label {
            padding: 16
            bottomPadding: 0
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            font.bold: true
            text: confirm.title
            color: root.ink
        }
        footer: RowLayout {
            spacing: 8
            Item { implicitWidth: 8 }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "duet.confirmOpen.cancel"
                h: 44
                text: root.t("取消", "Cancel")
                onClicked: confirm.close()
            }
            Pad {
                objectName: "duet.confirmOpen.open"
                h: 44
                on: true
                text: root.t("在编曲台打开", "Open in Studio")
                onClicked: {
                    confirm.close()
                    if (typeof root.open === "function") root.open(model.pieceText())
                }
            }
            Item { implicitWidth: 8; implicitHeight: 60 }
        }
    }
}
