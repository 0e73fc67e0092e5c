// A drawn moving-coil level meter: a dial with a "VU" title and a scale from −20 to +3 whose top end is
// red, and a needle swinging about a pivot below the dial. `level` 0 is the left end, 0.5 upright, 1 the
// right end.
import QtQuick
import Quillmar.Frame
import Quillmar.Studio

Item {
    id: meter
    property real level: 0
    readonly property string skin: Skin.skin
    readonly property real pivot: height + Math.max(0.29 * width, 14)
    readonly property real swing: Math.atan2(0.45 * width, pivot - 21)
    readonly property real radius: skin === "classic" || skin === "celadon" ? 7 : Skin.isCandy ? 16 : 12
    readonly property var dial: skin === "classic" ? ["#A17D4B", "#FDE2A9", "#FFEBBF", "#DEB977"]
                              : skin === "celadon" ? ["#E0F5F1", "#93D1C7"]
                              : Skin.isCandy ? ["#FFEFD2", "#FFC9DE"] : ["#FFFFFF", "#F6F7F8"]
    readonly property color ink: Skins.ink
    readonly property var scale: ["\u221220", "\u221210", "\u22125", "\u22123", "\u22121", "0", "+3"]
    // The scale's top lies this far below the top edge, so its labels clear the inner border.
    readonly property real inset: 12
    readonly property real border: 2.5

    // Whether a dial of w × h shows its whole scale inside the border, with a point to spare: the inner
    // ends of the end ticks (the lowest strokes) and the end labels (the widest).
    function fits(w, h) {
        const p = h + Math.max(0.29 * w, 14), g = Math.atan2(0.45 * w, p - 21), R = p - inset
        const tickEnd = p - (R - 6) * Math.cos(g)
        const labels = w > 161
        const labelBottom = p - (R + 5) * Math.cos(g) + 4.25
        const labelRight = w / 2 + (R + 5) * Math.sin(g) + 9
        const room = h - border - 1
        return tickEnd <= room && (!labels || (labelBottom <= room && labelRight <= w - border - 1))
    }
    // The widest dial up to `most` whose scale fits a height of h.
    function widest(h, most) {
        let w = Math.max(most, 0)
        while (w > 40 && !fits(w, h)) w -= 2
        return w
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: meter.radius
        clip: true
        gradient: Gradient {
            GradientStop { position: 0; color: meter.dial[0] }
            GradientStop { position: meter.dial.length > 2 ? 0.33 : 1; color: meter.dial[1] }
            GradientStop { position: meter.dial.length > 2 ? 0.66 : 1; color: meter.dial[Math.min(2, meter.dial.length - 1)] }
            GradientStop { position: 1; color: meter.dial[meter.dial.length - 1] }
        }

        Canvas {
            id: canvas
            anchors.fill: parent
            renderStrategy: Canvas.Immediate
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const c = getContext("2d")
                const w = width, p = meter.pivot, g = meter.swing, R = p - meter.inset
                c.reset()
                const at = (r, a) => [w / 2 + r * Math.sin(a), p - r * Math.cos(a)]
                for (let i = 0; i <= 48; ++i) {
                    const a = g * (i / 24 - 1)
                    const major = i % 8 === 0
                    const from = at(R, a), to = at(R - (major ? 6 : 3), a)
                    c.strokeStyle = i > 39 ? "#922E17" : meter.ink
                    c.lineWidth = major ? 1.25 : 0.65
                    c.beginPath(); c.moveTo(from[0], from[1]); c.lineTo(to[0], to[1]); c.stroke()
                    if (major && w > 161) {
                        const l = at(R + 5, a)
                        c.fillStyle = i > 39 ? "#922E17" : meter.ink
                        c.font = "bold 8.5px serif"
                        c.textAlign = "center"
                        c.textBaseline = "middle"
                        c.fillText(meter.scale[i / 8], l[0], l[1])
                    }
                }
                c.strokeStyle = meter.ink
                c.lineWidth = 0.7
                c.beginPath()
                for (let i = 0; i <= 48; ++i) {
                    const pt = at(R, g * (i / 24 - 1))
                    if (i === 0) c.moveTo(pt[0], pt[1]); else c.lineTo(pt[0], pt[1])
                }
                c.stroke()
                c.fillStyle = meter.ink
                c.font = "900 13px serif"
                c.textAlign = "center"
                c.textBaseline = "middle"
                c.fillText("VU", w / 2, 26)
            }
        }

        // The needle reaches from 4 points below the top edge down to the pivot.
        Rectangle {
            id: needle
            objectName: "needle"
            width: 1.7
            height: meter.pivot - 4
            radius: 0.85
            color: "#7B150A"
            x: meter.width / 2 - width / 2
            y: 4
            transform: Rotation {
                origin.x: needle.width / 2
                origin.y: needle.height
                angle: (2 * meter.level - 1) * meter.swing * 180 / Math.PI
                Behavior on angle { Motion3Number { kind: "selection" } }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: meter.radius
        color: "transparent"
        border.width: 2.5
        border.color: Qt.rgba(0, 0, 0, 0.85)
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        radius: meter.radius + 1
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(Skin.outline.r, Skin.outline.g, Skin.outline.b, 0.75)
    }
}
