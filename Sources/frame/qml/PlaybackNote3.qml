import QtQuick
import Quillmar.Frame

// The note that floats up when playback starts. `startedAt` and `clock()` are seconds on the media clock
// (NaN while unset); the pose follows PlaybackFloat3, redrawn at most 60 times a second and no more often
// than it visibly moves (PlaybackFloat3::step). Nothing shows unless playing, motion is allowed and a
// start time is set.
Item {
    id: root

    // The owner's PlaybackFeedback3, whose `startedAt` the note follows (undefined while nothing plays).
    property QtObject feedback: null
    property bool playing: false
    property bool compact: false
    property real startedAt: feedback && typeof feedback.startedAt === "number" ? feedback.startedAt : NaN
    // The media clock: the monotonic clock the desk and the stage stamp `startedAt` with.
    property var clock: function () { return Motion3.mediaTime() }

    readonly property bool active: playing && !Motion3.reduced && !isNaN(startedAt)
    property real elapsed: -1
    // Paced by its owner: the pose moves on each change of `pulse` (a view that redraws at a rate of its
    // own, such as a level meter's) instead of on the note's own timer, so it draws no frames of its own.
    property bool paced: false
    property int pulse: 0
    function step() { elapsed = clock() - startedAt }
    onPulseChanged: if (paced && active) step()
    onActiveChanged: if (paced && active) step()

    width: 18
    height: 18
    visible: active
    Accessible.ignored: true

    // As often as the pose visibly moves: each frame while the note fades in and rises, then each time the
    // bob has moved it by up to a point.
    Timer {
        interval: Motion3.playbackFloatStep(root.elapsed, root.compact)
        repeat: true
        running: root.active && !root.paced
        triggeredOnStart: true
        onTriggered: root.step()
    }

    NoteGlyph {
        id: glyph
        anchors.fill: parent
        readonly property var pose: Motion3.playbackFloat(root.elapsed)
        opacity: pose.opacity
        scale: 0.84 + 0.16 * pose.lift
        rotation: 32 * pose.lift - 14
        transform: Translate { x: 5 * glyph.pose.lift + 2; y: -(root.compact ? 8 : 15) * glyph.pose.lift }
    }
}
