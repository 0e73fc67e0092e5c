import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.AudioKit
import Quillmar.Canvas

// The routing patch as a canvas: source cards on the left, bus cards on the right, the cables between
// them over a fixed dotted backdrop. The model holds the state; this forwards events in board points.
FocusScope {
    id: root
    objectName: "LoopCanvas3"

    property QtObject session
    readonly property bool standalone: AudioWindowKey3.audioWindow3
    readonly property alias model: canvasModel

    LoopCanvasModel3 {
        id: canvasModel
        session: root.session
        standalone: root.standalone
        skin: root.Skin.skin
        viewWidth: root.width
        viewHeight: root.height
        onFocusWanted: board.forceActiveFocus()
        onSelectedCableChanged: {
            traceRun.stop()
            cables.trace = Motion3.reduced ? 1 : 0
            if (selectedCable !== "" && !Motion3.reduced) traceRun.start()
        }
    }

    LoopDots3 {
        anchors.fill: parent
        standalone: root.standalone
        base: Skin.base
        outline: Skin.outline
    }

    AudioScroll3 {
        id: scroll
        objectName: "canvas.scroll"
        anchors.fill: parent
        flickableDirection: Flickable.VerticalFlick
        contentWidth: width
        contentHeight: Math.max(canvasModel.boardHeight, height)
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Item {
            id: board
            objectName: "canvas.board"
            width: canvasModel.boardWidth
            height: canvasModel.boardHeight
            x: (scroll.width - width) / 2
            y: Math.max((scroll.height - height) / 2, 0)
            focus: root.standalone
            activeFocusOnTab: root.standalone
            Keys.onEscapePressed: event => { event.accepted = canvasModel.escape() }

            HoverHandler {
                enabled: root.standalone
                onPointChanged: if (hovered) canvasModel.hover(point.position.x, point.position.y)
                onHoveredChanged: if (!hovered) canvasModel.clearHover()
            }

            LoopCables3 {
                id: cables
                objectName: "canvas.cables"
                anchors.fill: parent
                model: canvasModel
                NumberAnimation {
                    id: traceRun
                    target: cables
                    property: "trace"
                    from: 0
                    to: 1
                    duration: 230
                    easing: Motion3.easing("press")
                }
                TapHandler {
                    onTapped: (point) => canvasModel.click(point.position.x, point.position.y)
                }
            }
            Text {
                objectName: "canvas.hint"
                visible: text !== ""
                text: canvasModel.hint
                width: Math.max(canvasModel.boardWidth - 2 * canvasModel.cardWidth - 94, 0)
                x: canvasModel.boardWidth / 2 - width / 2
                y: canvasModel.middle - height / 2
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: AudioKit3.at(Skin.muted, Skin.isLight ? 1 : 0.76)
                font: AudioKit3.callout
            }
            Repeater {
                // By count, so a redraw rebinds the delegates instead of making them anew mid-gesture.
                model: canvasModel.sourceCards.length
                LoopSourceCard3 {
                    required property int index
                    model: canvasModel
                    card: canvasModel.sourceCards[index] ?? ({})
                }
            }
            Repeater {
                // By count, so a redraw rebinds the delegates instead of making them anew mid-gesture.
                model: canvasModel.busCards.length
                LoopBusCard3 {
                    required property int index
                    model: canvasModel
                    card: canvasModel.busCards[index] ?? ({})
                }
            }
            Repeater {
                // By count, so a redraw rebinds the delegates instead of making them anew mid-gesture.
                model: canvasModel.sockets.length
                LoopSocket3 {
                    required property int index
                    model: canvasModel
                    data_: canvasModel.sockets[index] ?? ({})
                    space: board
                }
            }
        }
    }

    // The input-channel sheet of the device a source card asked for.
    Popup {
        id: channels
        objectName: "canvas.channelSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        padding: 0
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: canvasModel.channelDevice !== ""
        background: Item {}
        focus: true
        contentItem: Loader {
            active: channels.visible
            onLoaded: item.forceActiveFocus()
            sourceComponent: AudioInputs3 {
                session: root.session
                port: canvasModel.channelPort
                startBus: canvasModel.channelStartBus
                apply: () => canvasModel.closeChannels()
                dismiss: () => canvasModel.closeChannels()
            }
        }
    }
}
