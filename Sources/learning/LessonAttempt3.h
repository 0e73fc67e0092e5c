#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Uuid.h"
#include "desk/DeskServices3.h"
#include "document/Opus.h"
#include "learning/Lesson3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::ideas {
struct Candidate3;
struct Selection3;
}

namespace quillmar::learning {

// One try at one lesson: the four-bar exercise piece it starts from, the lesson desks made over it, and
// the judgement of what the learner did on such a desk. A plain value of the main thread.
class LessonAttempt3 {
public:
    // Where a placed note landed, in the place lesson.
    enum class Placement { waiting, originalChanged, wrongBar, wrongBeat, filled };

    // The judgement carried across the edits and playback of one attempt.
    struct Assessment {
        enum class Choice { original, variation };

        Placement placement = Placement::waiting;
        bool passed = false;
        // Only ever turns on.
        bool earned = false;
        std::optional<Uuid> originalRevision;
        std::optional<document::Opus> chosenVariation;
        std::optional<document::Opus> heard;

        // Re-assesses against the desk; true exactly when this call earns the lesson for the first time.
        bool update(const LessonAttempt3& attempt, const desk::Desk3& desk);
        // The plug-in lesson's keep buttons: records the choice, then answers as `update`. Throws
        // `OpusError` "请用当前练习曲重新生成变奏，完整试听后再选择。" unless this is the plug-in lesson, the
        // desk holds the untouched piece and `candidate` is the variation of its current revision, heard in
        // full (`auditioned` is its id); the desk's own error when it refuses the variation. On any failure
        // the assessment is as it was.
        bool choose(Choice choice, const LessonAttempt3& attempt, desk::Desk3& desk,
                    const ideas::Candidate3& candidate, const std::optional<std::string>& auditioned);

        // "请用当前练习曲重新生成变奏，完整试听后再选择。" / "Prepare the variation again and listen in full before choosing."
        static std::string refusal(bool english);

    private:
        bool finish(bool achieved);
    };

    // A new piece, with new identifiers throughout; its title and part names in the interface language
    // at this moment.
    explicit LessonAttempt3(Lesson3 lesson);

    Lesson3 lesson() const noexcept { return lesson_; }
    const document::Opus& baseline() const noexcept { return baseline_; }

    // A lesson desk of its own over a copy of the piece, set up for the lesson. Empty services are
    // completed with the system's.
    std::shared_ptr<desk::Desk3> desk(const std::string& device, desk::DeskServices3 services = {}) const;

    bool achieved(const desk::Desk3& desk) const;
    // The place lesson's answer buttons: adds the answer note on beat 3 of bar 1, or does nothing.
    void addAnswer(int pitch, desk::Desk3& desk) const;
    Placement placement(const document::Opus& project) const;
    // What the example plug-in makes of the piece's four piano bars for a score revision. Reads the
    // plug-in and plans on every call; throws the plug-in's, the scope's and the planner's failures.
    document::Opus variation(const Uuid& revision) const;

    // The start of the piece's second bar, in beats.
    double secondBar() const;

private:
    // The piano's four bars of the piece, pinned to `revision`.
    ideas::Selection3 scope(const Uuid& revision) const;

    Lesson3 lesson_;
    document::Opus baseline_;
};

// The text shown for a placement, in the interface language at the moment of the call; none for
// `waiting` and `filled`.
std::optional<std::string> feedback(LessonAttempt3::Placement placement);

// The completed lessons and their stored text: identifiers in catalogue order, joined by ",".
struct LearningProgress3 {
    std::set<Lesson3> completed;
    // Pieces of the stored text that name no lesson of this build (a lesson of a newer one), each once, in
    // their order: written back after the known ones so that no progress is lost.
    std::vector<std::string> unknown;

    LearningProgress3() = default;
    // Lessons are named exactly: no trimming, no case folding. Empty pieces are dropped.
    explicit LearningProgress3(std::string_view storage);

    std::string storage() const;
    // The first lesson of the catalogue not yet completed.
    std::optional<Lesson3> next() const;

    friend bool operator==(const LearningProgress3&, const LearningProgress3&) = default;
};

// Keys of the stored progress.
inline constexpr std::string_view progressDoneKey = "studio.learn.v1.done";
inline constexpr std::string_view progressCurrentKey = "studio.learn.v1.current";

}  // namespace quillmar::learning
