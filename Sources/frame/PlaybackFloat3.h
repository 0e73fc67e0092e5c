#pragma once

// The pose of the note that floats up when playback starts, for the time since it started.
namespace quillmar::frame {

struct PlaybackFloat3 {
    // The bob repeats with this period, in seconds.
    static constexpr double period = 1.6;
    // Seconds to fade in and rise.
    static constexpr double rise = 0.32;

    double opacity = 0;
    double lift = 0;

    // Before the start (and for a time that is not a number) the note is hidden and resting.
    explicit PlaybackFloat3(double elapsed);

    // How long the drawn note may wait, in seconds, after `elapsed`: a sixtieth of a second while it fades
    // in and rises, then as long as its bob takes at its fastest to move it by one point (a pixel at the
    // usual scale), so the slow bob is not redrawn more often than it visibly moves.
    static double step(double elapsed, bool compact);

    // How the note is drawn: scaled and rotated (degrees) about its centre, then moved by (x, y) points;
    // the compact layout rises 8 points, the other 15 (`height`).
    double scale() const { return 0.84 + 0.16 * lift; }
    double rotation() const { return 32 * lift - 14; }
    double offsetX() const { return 5 * lift + 2; }
    double offsetY(bool compact) const { return -height(compact) * lift; }
    static constexpr double height(bool compact) { return compact ? 8.0 : 15.0; }
};

}  // namespace quillmar::frame
