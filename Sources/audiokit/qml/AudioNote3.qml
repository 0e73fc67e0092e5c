import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// The playback note in a source glyph's corner: a clear 14-point square with the frame's note at its
// top-trailing corner. Sounding starts it, a gap of 0.38 s ends it; it never moves under reduced motion.
Item {
    id: root

    property int signalState: AudioNoteTiming3.Stopped
    // See PlaybackNote3: the owner's pulse moves the note instead of its own timer.
    property bool paced: false
    property int pulse: 0
    readonly property alias timing: timing

    implicitWidth: 14
    implicitHeight: 14
    Accessible.ignored: true
    enabled: false

    AudioNoteTiming3 {
        id: timing
        signalState: root.signalState
        reduced: Motion3.reduced
        // A hidden or minimised window is off the screen too: the note ends rather than step unseen.
        shown: root.visible && root.Window.window !== null && root.Window.visibility !== Window.Hidden
               && root.Window.visibility !== Window.Minimized
    }

    PlaybackNote3 {
        objectName: "playbackNote"
        paced: root.paced
        pulse: root.pulse
        anchors.top: parent.top
        anchors.right: parent.right
        feedback: timing.feedback
        playing: timing.effective !== AudioNoteTiming3.Stopped
        compact: true
    }
}
