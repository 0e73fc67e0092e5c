import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Panels

// The decibel fader of a mixer strip: positions follow g = 1.5·p², with a detent at unity gain.
Column {
    id: fader
    property QtObject rules
    property real value: 1
    property bool automated: false
    property bool english: false
    signal update(real value)

    property var preview: undefined
    readonly property real shown: preview === undefined ? value : preview
    readonly property string db: rules ? rules.volumeDb(shown) : ""
    readonly property real p: rules ? rules.volumePosition(shown) : 0
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"

    spacing: 2
    Accessible.role: Accessible.Slider
    Accessible.name: english ? "Volume" : "音量"
    Accessible.description: db + " dB"
    Accessible.onIncreaseAction: update(rules.volumeStep(value, true))
    Accessible.onDecreaseAction: update(rules.volumeStep(value, false))

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: fader.english ? (fader.automated ? "Vol •" : "Volume") : (fader.automated ? "音量 •" : "音量")
        font.pixelSize: 9
        color: fader.automated ? Skin.accent : Skin.muted
    }
    Item {
        id: area
        width: 40
        height: 120
        ToolTip.text: (fader.english ? "Volume " + fader.db + " dB · Double-click for unity gain"
                                     : "音量 " + fader.db + " dB  · 双击归零 dB")
                      + (fader.automated ? (fader.english ? " · Offsets the automation curve" : " · 同步偏移自动化曲线") : "")
        Canvas {
            anchors.fill: parent
            readonly property string look: Skin.skin
            onLookChanged: requestPaint()
            onPaint: {
                const c = getContext("2d")
                c.reset()
                const H = height, W = width
                for (let i = 0; i <= 20; ++i) {
                    const major = i % 5 === 0
                    const w = major ? 34 : 22
                    c.fillStyle = Qt.rgba(fader.ink.r, fader.ink.g, fader.ink.b, major ? 0.36 : 0.16)
                    c.fillRect((W - w) / 2, 10 + i * (H - 20) / 20 - 0.5, w, 1)
                }
                c.fillStyle = Skin.accent
                c.fillRect(1, 10 + 0.18350341907227397 * (H - 20) - 0.5, W - 2, 1)
            }
        }
        Rectangle {
            x: 17; y: 6; width: 6; height: 108; radius: 3
            color: Skin.isLight ? Skin.outline : "black"
        }
        Rectangle {
            x: 19; width: 2; radius: 1
            height: fader.p * 100
            y: 110 - height
            color: Skin.accent
            opacity: 0.8
        }
        Rectangle {
            id: cap
            width: 27; height: 18
            radius: Skin.isCandy ? 9 : 3
            x: (area.width - width) / 2
            y: (area.height - height) / 2 + (0.5 - fader.p) * 100
            gradient: Gradient {
                GradientStop { position: 0; color: Skin.skin === "classic" ? "#C0BBB3" : Skin.track(3) }
                GradientStop { position: 0.5; color: Skin.skin === "classic" ? "#3A3937" : Qt.darker(Skin.track(1), 1.2) }
                GradientStop { position: 1; color: Skin.skin === "classic" ? "#76726A" : Skin.track(1) }
            }
            Rectangle { anchors.centerIn: parent; width: 21; height: 1.5; color: Skin.skin === "classic" ? "white" : Skin.base }
        }
        DragHandler {
            target: null
            xAxis.enabled: false
            dragThreshold: 2
            onTranslationChanged: if (active) fader.preview = fader.rules.volumeDrag(fader.value, translation.y)
            onActiveChanged: if (!active) {
                const g = fader.preview
                fader.preview = undefined
                if (g !== undefined && g !== fader.value) fader.update(g)
            }
        }
        TapHandler { onDoubleTapped: if (fader.value !== 1) fader.update(1) }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: fader.db
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.family: "DejaVu Sans Mono"
        color: Skin.accent
    }
}
