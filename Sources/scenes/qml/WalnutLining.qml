import QtQuick

// The classic skin's walnut behind the hall reverb panel: the wood's gradient, its grain every 2.5 pt and
// a brass rim. It takes no clicks.
Item {
    id: root

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#4B2B19" }
            GradientStop { position: 1 / 3; color: "#271A12" }
            GradientStop { position: 2 / 3; color: "#372317" }
            GradientStop { position: 1; color: "#24170E" }
        }
    }
    Canvas {
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const w = width
            const h = height
            if (h <= 0) return
            ctx.lineWidth = 1
            for (let y = 0; y < h; y += 2.5) {
                ctx.strokeStyle = Qt.rgba(0, 0, 0, 0.12 + 0.06 * Math.sin(0.63 * y))
                ctx.beginPath()
                ctx.moveTo(0, y)
                ctx.bezierCurveTo(0.4 * w, y + 10 * Math.sin(0.07 * y), 0.65 * w, y + 8 * Math.sin(0.13 * y), w, y)
                ctx.stroke()
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 6
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(178 / 255, 143 / 255, 85 / 255, 0.58)
    }
}
