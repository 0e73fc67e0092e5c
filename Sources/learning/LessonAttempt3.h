#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/Uuid.h"
#include "desk/DeskServices3.h"
#include "document/Opus.h"
#include "learning/Lesson3.h"

namespace quillmar::desk {
class Desk3;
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

    // The start of the piece's second bar, in beats.
    double secondBar() const;

private:
    Lesson3 lesson_;
    document::Opus baseline_;
};

// The text shown for a placement, in the interface language at the moment of the call; none for
// `waiting` and `filled`.
std::optional<std::string> feedback(LessonAttempt3::Placement placement);

// The completed lessons and their stored text: identifiers in catalogue order, joined by ",".
struct LearningProgress3 {
    std::set<Lesson3> completed;

    LearningProgress3() = default;
    // Pieces that name no lesson exactly are dropped; no trimming, no case folding.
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
