#pragma once

#include <QPointF>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/Song.h"
#include "core/Uuid.h"
#include "strings/StringMotion3.h"
#include "strings/StringWire3.h"
#include "strings/Zone.h"

namespace quillmar::strings {

// One pluck: the wire, where along it (a fraction from its `a` end), the side it is pulled to (±1),
// where the string is stopped, how hard, and whether it is a brush stroke. Callers build it with
// designated initialisers, so the field order stays.
struct StringPick3 {
    std::int64_t wire = 0;
    double position = 0;
    double direction = 0;
    double stop = 0;
    double force = 0;
    bool brush = false;

    friend bool operator==(const StringPick3&, const StringPick3&) = default;
};

// The zones and wires of the attached string board and the two searches over them.
struct StringPath3 {
    std::vector<Zone> zones;
    std::vector<StringWire3> wires;

    // The zones a drag from p0 to p1 crosses, in the order it meets them, each with the middle of the
    // crossed piece; the zone under p1 comes last (with p1) when the clipping did not already end on it.
    std::vector<std::pair<Zone, QPointF>> crossings(QPointF p0, QPointF p1) const;
    // The pluck that best shows a note arriving without one (MIDI, computer keyboard, playback).
    std::optional<StringPick3> locate(const Note& note) const;
};

// The pluck of a drag that moved by `d` in `dt` seconds and crosses `zone` at `at`: its force from how fast
// it moved across the wire (0.62 without motion across), its side from the direction, its position the
// point projected on the wire.
StringPick3 pickAt(const StringWire3& wire, const Zone& zone, QPointF at, QPointF d, double dt);

// A fingering another contact holds on a string: the contact, its note and where it stops the string.
struct Fingering3 {
    std::int64_t contact = 0;
    Note note;
    double stop = 0;
};

// Of the notes held by contacts other than `contact`, the one fingering `wire` at the largest stop.
std::optional<Fingering3> strongestFingering(const std::map<std::int64_t, Note>& held,
                                             const std::map<Uuid, StringPick3>& fingers, std::int64_t contact,
                                             std::int64_t wire);

// The stage's string-picking state: which board and track it serves, the picks of the live notes, the
// finger stops and the note sounding on each wire; every note of the attached track becomes a voice in
// `motion`. Main thread only.
class StageStrings3 {
public:
    StageStrings3();

    StringMotion3& motion() noexcept { return motion_; }
    const StringMotion3& motion() const noexcept { return motion_; }

    // The media clock that stamps damping; the host's monotonic clock unless the stage sets its own.
    std::function<double()> clock;

    bool owns(const Uuid& token, std::int64_t track) const;
    void attach(const Uuid& token, std::int64_t track, StringPath3 path);
    void detach(const Uuid& token);
    // Forgets every finger, held and active pick; all voices vanish at once. The attachment stays.
    void reset();
    // The wire of the note's held pick.
    std::optional<std::int64_t> wire(const Uuid& note) const;
    // Whether the note's held pick is a brush stroke.
    bool brushed(const Uuid& note) const;
    // Starts the note's string vibrating at media time `at`, from its pick or the one `locate` finds.
    void play(const Note& note, std::optional<StringPick3> pick, bool live, double at);
    // Forgets the note's pick; its string is damped unless it rings on or a newer note owns the wire.
    void release(const Uuid& note, bool ringing);

    const std::optional<Uuid>& owner() const noexcept { return owner_; }
    const std::optional<std::int64_t>& track() const noexcept { return track_; }
    const std::optional<StringPath3>& path() const noexcept { return path_; }
    const std::map<Uuid, StringPick3>& fingers() const noexcept { return fingers_; }
    const std::map<std::int64_t, Uuid>& active() const noexcept { return active_; }
    const std::map<Uuid, StringPick3>& held() const noexcept { return held_; }

private:
    StringMotion3 motion_;
    std::optional<Uuid> owner_;
    std::optional<std::int64_t> track_;
    std::optional<StringPath3> path_;
    std::map<Uuid, StringPick3> fingers_;
    std::map<std::int64_t, Uuid> active_;
    std::map<Uuid, StringPick3> held_;
};

}  // namespace quillmar::strings
