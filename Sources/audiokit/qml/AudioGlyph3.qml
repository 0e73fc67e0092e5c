import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// A source's square glyph: the application's icon when one is found, else a tinted rounded square with
// a symbol; in the stand-alone window a playing source carries the playback note in its corner. The icon
// is looked up when the glyph first shows and on each change of `app`.
Item {
    id: root

    property string symbol: "music.note"
    property color color: Skin.track(2)
    property real size: 40
    property string app
    property bool playing: false
    property bool hasLevel: true
    // The playback note moves on each change of `pulse` when `paced` (see PlaybackNote3).
    property bool paced: false
    property int pulse: 0

    readonly property bool standalone: AudioWindowKey3.audioWindow3
    readonly property bool hasIcon: lookup.found && icon.status === Image.Ready
    readonly property color mark: Skin.isLight ? "white" : Skin.base

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    // The shadow the framed content casts.
    Rectangle {
        x: 0
        y: 2
        width: root.size
        height: root.size
        radius: (root.standalone ? 0.31 : 0.28) * root.size
        color: Qt.rgba(0, 0, 0, 0.14)
        visible: !root.hasIcon
    }

    AudioAppIcon3 {
        id: lookup
        app: root.app
    }

    Image {
        id: icon
        objectName: "glyphIcon"
        anchors.fill: parent
        source: lookup.source
        sourceSize: Qt.size(Math.ceil(root.size * 2), Math.ceil(root.size * 2))
        cache: false
        smooth: true
        mipmap: true
        visible: root.hasIcon
    }

    Rectangle {
        objectName: "glyphFace"
        anchors.fill: parent
        visible: !root.hasIcon
        radius: (root.standalone ? 0.31 : 0.28) * root.size
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: root.color }
            GradientStop { position: 1; color: AudioKit3.at(root.color, 0.78) }
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: root.standalone
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.28) }
                GradientStop { position: 0.5; color: "transparent" }
                GradientStop { position: 1; color: AudioKit3.at(root.Skin.base, 0.12) }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "transparent"
            border.width: root.standalone ? 0.65 : 0.8
            border.color: Qt.rgba(1, 1, 1, root.standalone ? 0.28 : 0.26)
        }
        Symbol {
            anchors.centerIn: parent
            name: root.symbol
            size: 0.48 * root.size
            color: root.mark
        }
    }

    AudioNote3 {
        objectName: "glyphNote"
        anchors.top: parent.top
        anchors.right: parent.right
        visible: root.standalone && root.playing
        paced: root.paced
        pulse: root.pulse
        signalState: root.hasLevel ? AudioNoteTiming3.Sounding : AudioNoteTiming3.Gap
    }
}
