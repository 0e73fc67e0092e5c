import QtQuick
import QtQuick.Shapes
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit

// The empty-state card of the audio views: two glyphs joined by two crossing cables, a title, one line
// of explanation and the caller's control. `listening` picks the app mixer's wording over the routing one.
Item {
    id: root

    property bool listening: false
    readonly property bool standalone: AudioWindowKey3.audioWindow3
    default property alias control: slot.data
    readonly property bool english: StudioLanguage.english

    implicitWidth: 320
    implicitHeight: stack.implicitHeight

    // The glow behind the card, over all of the space it is given.
    Shape {
        objectName: "welcomeGlow"
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: root.width / 2
                centerY: root.height / 2
                centerRadius: 290
                focalX: root.width / 2
                focalY: root.height / 2
                focalRadius: 5
                GradientStop { position: 0; color: AudioKit3.at(root.Skin.outline, root.standalone ? 0 : 0.11) }
                GradientStop { position: 1; color: "transparent" }
            }
            startX: 0; startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Column {
        id: stack
        anchors.centerIn: parent
        width: root.width
        spacing: 13

        Item {
            objectName: "welcomeArt"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 198
            height: 86
            Accessible.ignored: true

            Repeater {
                model: [-1, 1]
                Shape {
                    required property int modelData
                    readonly property int d: modelData
                    readonly property color ink: d === 1 ? root.Skin.track(2) : root.Skin.track(4)
                    anchors.fill: parent
                    ShapePath {
                        strokeColor: root.Skin.base
                        strokeWidth: 7
                        fillColor: "transparent"
                        capStyle: ShapePath.FlatCap
                        joinStyle: ShapePath.MiterJoin
                        miterLimit: 10
                        startX: 27; startY: 43 + 10 * d
                        PathCubic {
                            x: 171; y: 43 - 9 * d
                            control1X: 94; control1Y: 43 + 66 * d
                            control2X: 104; control2Y: 43 - 66 * d
                        }
                    }
                    ShapePath {
                        strokeColor: ink
                        strokeWidth: 3
                        fillColor: "transparent"
                        capStyle: ShapePath.FlatCap
                        joinStyle: ShapePath.MiterJoin
                        miterLimit: 10
                        startX: 27; startY: 43 + 10 * d
                        PathCubic {
                            x: 171; y: 43 - 9 * d
                            control1X: 94; control1Y: 43 + 66 * d
                            control2X: 104; control2Y: 43 - 66 * d
                        }
                    }
                }
            }
            AudioGlyph3 {
                objectName: "welcomeLeft"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                symbol: root.listening ? "music.note" : "mic.fill"
                color: root.Skin.track(4)
                size: 52
                rotation: -9
            }
            AudioGlyph3 {
                objectName: "welcomeRight"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                symbol: root.listening ? "headphones" : "waveform"
                color: root.Skin.track(2)
                size: 52
                rotation: 9
            }
        }
        Text {
            objectName: "welcomeTitle"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.listening ? (root.english ? "No apps playing" : "还没有应用在播放")
                                 : (root.english ? "Start with a sound" : "从一个音源开始")
            font: Fonts.font("rounded", "bold", 22)
            color: AudioKit3.ink(root.Skin)
        }
        Text {
            objectName: "welcomeText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.listening ? (root.english ? "Play something in another app, then refresh." : "在其他应用中播放声音，然后刷新。")
                                 : (root.english ? "Choose a microphone, interface or app to record." : "接入麦克风、声卡或应用，再开始录音。")
            font: AudioKit3.body
            color: AudioKit3.muted(root.Skin)
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: slot.childrenRect.width
            height: slot.childrenRect.height + 7
            Item {
                id: slot
                y: 7
                width: childrenRect.width
                height: childrenRect.height
            }
        }
    }
}
