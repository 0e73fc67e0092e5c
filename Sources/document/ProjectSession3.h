#pragma once

#include <optional>
#include <variant>

#include "core/BarLoop3.h"
#include "core/CommandHistory3.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "document/StudioAction3.h"

namespace quillmar::document {

// The open project as one value: the document with its editing context (focused track, playhead, bar
// loop), its undo history and two revision tokens. Every change goes through `apply`, which validates,
// records the undo step and keeps the context consistent; it changes the session completely or not at
// all. Used on the main thread only.
class ProjectSession3 {
public:
    // One undo state.
    struct Snapshot {
        Opus score;
        Uuid focus;   // id of the focused track
        double at = 0;  // playhead, beats
        std::optional<BarLoop3> loop;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    using History = CommandHistory3<Snapshot, StudioAction3>;
    static constexpr std::int64_t historyLimit = 40;

    // One requested change.
    struct Edit {
        struct Score {
            Opus score;
            std::optional<StudioAction3> action;
        };
        struct Loop {
            std::optional<BarLoop3> loop;
        };
        struct History {
            bool forward = false;  // true: redo
        };
        std::variant<Score, Loop, History> change;

        static Edit score(Opus score, std::optional<StudioAction3> action = std::nullopt) {
            return Edit{Score{std::move(score), action}};
        }
        static Edit loop(std::optional<BarLoop3> loop) { return Edit{Loop{loop}}; }
        static Edit history(bool forward) { return Edit{History{forward}}; }
    };

    // A session over `document`: its first track focused, playhead 0, no loop, empty history, and both
    // revisions one fresh token. A document always has a track once it passed `checked()`.
    explicit ProjectSession3(Opus document);

    const Snapshot& current() const noexcept { return current_; }
    const History& commands() const noexcept { return commands_; }
    const Uuid& controlRevision() const noexcept { return controlRevision_; }
    const Uuid& scoreRevision() const noexcept { return scoreRevision_; }

    // Applies one change. True when the session changed, false when the request changed nothing (then no
    // revision is renewed). Throws the `OpusError` of `Opus::checked()` for an invalid document — the new
    // one, or the one an undo or redo would restore — and then leaves the session exactly as it was.
    bool apply(const Edit& edit);

    // The label of the next redo; nothing while a group is open. The next undo's is `commands().undoAction()`.
    std::optional<StudioAction3> redoAction() const { return commands_.redoAction(); }

    // Moves the focus to one of the current tracks, without an undo step or a new revision: the focus is
    // editing context, not an edit. An id that names no current track is refused (false).
    bool setFocus(const Uuid& track);

    // Moves the playhead without an undo step or a new revision: seeking and playback are no edits. The
    // caller clamps; the next applied edit clamps again.
    void setCursor(double at) noexcept { current_.at = at; }

    // A focus write from a view, unchecked: a view may still show a track that is gone. Readers treat a
    // focus that names no track as the first track; the next applied edit moves it there.
    void setFocusUnchecked(const Uuid& track) noexcept { current_.focus = track; }

    // A gesture (a drag, a slider movement) starts: its document changes become one step, named by
    // `label` when given, and a gesture that ends where it started leaves none. Only the outermost opening
    // counts. Neither call changes the document or renews a revision.
    void openGroup(std::optional<StudioAction3> label = std::nullopt) { commands_.openGroup(label); }
    void closeGroup() { commands_.closeGroup(); }

private:
    bool applyScore(const Edit::Score& edit);
    bool applyLoop(const std::optional<BarLoop3>& loop);
    bool applyHistory(bool forward);
    // Settles the context against the next document and makes it current.
    bool finish(Snapshot next, bool documentChanged);

    Snapshot current_;
    History commands_;
    Uuid controlRevision_;
    Uuid scoreRevision_;
};

}  // namespace quillmar::document
