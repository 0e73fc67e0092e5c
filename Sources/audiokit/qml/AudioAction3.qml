import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.AudioKit

// The filled capsule action button of the audio windows.
Button {
    id: control

    property color color: AudioKit3.highlight(Skin)
    readonly property bool kitEnabled: AudioWindowKey3.enabled

    enabled: kitEnabled
    font: Fonts.font("rounded", "bold", 13)
    leftPadding: 17
    rightPadding: 17
    topPadding: 0
    bottomPadding: 0
    implicitHeight: 34
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    opacity: enabled ? 1 : 0.46
    scale: pressed ? 0.97 : 1
    Behavior on scale { Motion3Number { kind: "selection" } }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.Skin.isLight ? "white" : control.Skin.base
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 34
        radius: height / 2
        gradient: Gradient {
            GradientStop { position: 0; color: AudioKit3.lift(control.color) }
            GradientStop { position: 1; color: control.color }
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.22)
        }
    }
}
