import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Panels

// The rotary knob of a mixer strip. A drag shows a preview and commits once, at its end.
Item {
    id: dial
    property QtObject rules
    property string title
    property real amount: 0
    property real lower: 0
    property real upper: 1
    property color tint: Skin.accent
    property real reset: 0
    property bool automated: false
    property bool isPan: false
    property bool english: false
    signal update(real value)

    property var preview: undefined
    readonly property real shown: preview === undefined ? amount : preview
    readonly property string number: rules ? rules.dialNumber(shown, lower, upper, isPan) : ""
    readonly property real fraction: (shown - lower) / Math.max(upper - lower, 1e-9)

    width: 49
    height: 47
    Accessible.role: Accessible.Dial
    Accessible.name: title
    Accessible.description: number
    Accessible.onIncreaseAction: update(rules.dialStep(amount, lower, upper, true))
    Accessible.onDecreaseAction: update(rules.dialStep(amount, lower, upper, false))
    ToolTip.text: title + "  " + number
                  + (automated ? (english ? " · Offsets the automation curve" : " · 同步偏移自动化曲线") : "")
                  + (english ? " · Drag vertically to adjust, double-click to reset" : " · 上下拖动调节，双击复位")

    Canvas {
        id: ring
        width: 30
        height: 30
        anchors.horizontalCenter: parent.horizontalCenter
        property real f: dial.fraction
        onFChanged: requestPaint()
        readonly property string look: Skin.skin + dial.tint
        onLookChanged: requestPaint()
        onPaint: {
            const c = getContext("2d")
            c.reset()
            const cx = 15, cy = 15, r = 13.5
            const start = Math.PI * 0.75, sweep = Math.PI * 1.5
            c.lineWidth = 3
            c.strokeStyle = Skin.isLight ? Skin.outline : "black"
            c.beginPath(); c.arc(cx, cy, r, start, start + sweep); c.stroke()
            c.lineWidth = 2.7
            c.lineCap = "round"
            c.strokeStyle = dial.tint
            const at = start + sweep * Math.max(0, Math.min(1, f))
            c.beginPath()
            if (dial.lower < 0) {
                const mid = start + sweep / 2
                c.arc(cx, cy, r, Math.min(mid, at), Math.max(mid, at))
            } else {
                c.arc(cx, cy, r, start, at)
            }
            c.stroke()
            const g = c.createLinearGradient(0, 3, 0, 27)
            g.addColorStop(0, Skin.skin === "classic" ? "#585858" : Skin.selected)
            g.addColorStop(1, Skin.skin === "classic" ? "#272727" : Skin.panel)
            c.fillStyle = g
            c.beginPath(); c.arc(cx, cy, 12, 0, Math.PI * 2); c.fill()
            c.save()
            c.translate(cx, cy)
            c.rotate((Math.max(0, Math.min(1, f)) * 270 - 135) * Math.PI / 180)
            c.fillStyle = dial.tint
            c.fillRect(-1, -11, 2, 8)
            c.restore()
        }
    }
    Row {
        anchors.top: ring.bottom
        anchors.topMargin: 2
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 2
        Text {
            text: dial.title
            font.pixelSize: 9
            font.weight: Font.Medium
            color: dial.automated ? Skin.accent : Skin.muted
        }
        Text {
            text: dial.number
            font.pixelSize: 9
            font.family: "DejaVu Sans Mono"
            color: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
        }
    }

    DragHandler {
        id: drag
        target: null
        xAxis.enabled: false
        dragThreshold: 3
        onTranslationChanged: if (active) dial.preview = dial.rules.dialDrag(dial.amount, dial.lower, dial.upper, translation.y)
        onActiveChanged: if (!active) {
            const p = dial.preview
            dial.preview = undefined
            if (p !== undefined && p !== dial.amount) dial.update(p)
        }
    }
    TapHandler {
        onDoubleTapped: if (dial.amount !== dial.reset) dial.update(dial.reset)
    }
}
