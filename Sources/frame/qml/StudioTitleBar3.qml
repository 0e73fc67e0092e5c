// The main window's own title bar, painted in the skin's base colour: the brand label that the window
// palette writes, and minimise, maximise and close. The desktop still moves, snaps and resizes the
// window: a drag asks it to move, the edge bands (`WindowEdges3`) ask it to resize, a double click
// maximises or restores.
import QtQuick
import QtQuick.Window
import Quillmar.Frame

Rectangle {
    id: bar

    // The window it belongs to: `startSystemMove`, `showMinimized`, `showMaximized`, `showNormal`,
    // `close`, `visibility` and the palette's `chromeLabel`, `chromeInk` and `chromeLabelSize`.
    required property var target
    property bool english: false
    readonly property bool maximized: target ? (target.visibility === Window.Maximized
                                                || target.visibility === Window.FullScreen) : false
    readonly property color ink: target && target.chromeInk ? target.chromeInk : Skin.titleInk

    objectName: "studio.titleBar"
    implicitHeight: 30
    color: Skin.base

    function toggleMaximized() {
        if (!bar.target) return
        if (bar.maximized) bar.target.showNormal()
        else bar.target.showMaximized()
    }

    DragHandler {
        id: move
        target: null
        // A touch or pen drag moves the window as well as a mouse drag.
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad | PointerDevice.TouchScreen | PointerDevice.Stylus
        dragThreshold: 2
        onActiveChanged: if (active && bar.target) bar.target.startSystemMove()
    }
    TapHandler {
        onDoubleTapped: bar.toggleMaximized()
    }

    // The label box: the text 8 from the leading edge, vertically centred in its 24-high box.
    Item {
        objectName: "studio.titleLabel"
        readonly property size box: bar.target && bar.target.chromeLabelSize ? bar.target.chromeLabelSize : Qt.size(0, 0)
        anchors.verticalCenter: parent.verticalCenter
        width: box.width
        height: box.height
        visible: label.text !== ""
        Text {
            id: label
            x: 8
            y: Math.floor((parent.height - height) / 2)
            text: bar.target && bar.target.chromeLabel ? bar.target.chromeLabel : ""
            color: bar.ink
            font.pixelSize: 13
            font.weight: Font.DemiBold
            Accessible.ignored: true
        }
    }

    Row {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        Repeater {
            model: [
                { key: "studio.minimize", symbol: "minus", en: "Minimize", zh: "最小化" },
                { key: "studio.maximize", symbol: bar.maximized ? "square.on.square" : "rectangle",
                  en: bar.maximized ? "Restore" : "Maximize", zh: bar.maximized ? "还原" : "最大化" },
                { key: "studio.close", symbol: "xmark", en: "Close", zh: "关闭" }
            ]
            delegate: ChromeButton {
                required property var modelData
                objectName: modelData.key
                symbol: modelData.symbol
                ink: bar.ink
                closing: modelData.key === "studio.close"
                Accessible.name: bar.english ? modelData.en : modelData.zh
                onActivated: {
                    if (!bar.target) return
                    if (modelData.key === "studio.minimize") bar.target.showMinimized()
                    else if (modelData.key === "studio.maximize") bar.toggleMaximized()
                    else bar.target.close()
                }
            }
        }
    }

    component ChromeButton: Item {
        id: button
        property string symbol
        property color ink
        property bool closing: false
        signal activated()
        width: 44
        height: bar.height
        Accessible.role: Accessible.Button
        Accessible.onPressAction: button.activated()
        Rectangle {
            anchors.fill: parent
            color: button.closing ? "#D9443A" : Qt.rgba(button.ink.r, button.ink.g, button.ink.b, 0.14)
            opacity: hover.hovered ? 1 : 0
        }
        Symbol {
            anchors.centerIn: parent
            name: button.symbol
            size: 14
            color: hover.hovered && button.closing ? "white" : button.ink
        }
        HoverHandler { id: hover }
        TapHandler { onTapped: button.activated() }
    }
}
