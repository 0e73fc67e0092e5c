#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "companion/Words3.h"
#include "routing/LoopSession3.h"

namespace quillmar::companion {

// What the quit guard reads of the session under it at the moment of asking.
struct QuitFacts3 {
    bool session = false;  // a session is under the guard and still exists
    bool embedded = false;
    routing::LoopSession3::Phase phase = routing::LoopSession3::Phase::idle;
    bool appRoutes = false;  // the session's playback desk has route states
    bool holdsTakes = false;
    bool allTakesSaved = false;
    bool checkingExports = false;

    bool busy() const noexcept { return phase != routing::LoopSession3::Phase::idle || appRoutes; }
};

// The guard's answer to the platform; it never answers "later".
enum class QuitReply3 { now, cancel };

struct QuitAnswer3 {
    QuitReply3 reply = QuitReply3::now;
    std::optional<Words3> message;  // left in the session's message on cancel
    friend bool operator==(const QuitAnswer3&, const QuitAnswer3&) = default;
};
// The seven rows, the first that holds deciding.
QuitAnswer3 requestQuit(const QuitFacts3& facts);

// The quit decision: answer at once (after the effects it lists), or run the alert.
struct QuitDecision3 {
    bool alert = false;
    QuitAnswer3 answer;  // when no alert runs
    bool activate = false;
    std::optional<routing::LoopSession3::Pane> pane;
    bool reopen = false;  // call the guard's reopen action, where one is set
    friend bool operator==(const QuitDecision3&, const QuitDecision3&) = default;
};
QuitDecision3 applicationShouldTerminate(const QuitFacts3& facts);

// The quit alert: its texts and its buttons in order ("Review takes" the default, "Cancel" on Escape,
// "Discard takes and quit" destructive).
namespace quitAlert {
inline constexpr Words3 message{"退出前要保留录音吗？", "Keep your recordings before quitting?"};
inline constexpr Words3 informative{"查看录音可导出 WAV。放弃会删除临时录音，已导出的文件不受影响。",
                                    "Review the takes to export WAV files. Discard removes temporary takes only. "
                                    "Exported files are kept."};
enum class Button3 { review, cancel, discard };
inline constexpr std::array<Button3, 3> buttons{Button3::review, Button3::cancel, Button3::discard};
Words3 title(Button3 button) noexcept;

struct Outcome3 {
    QuitReply3 reply = QuitReply3::cancel;
    bool discard = false;  // discard the session's takes before quitting
    std::optional<routing::LoopSession3::Pane> pane;
    bool reopen = false;
    friend bool operator==(const Outcome3&, const Outcome3&) = default;
};
// `before` are the take ids recorded before the alert ran; `now` and `nowTakes` what holds after it. Any
// response but the two others (Escape, a closed dialog) counts as Cancel.
Outcome3 outcome(std::optional<Button3> response, const std::vector<std::string>& before, const QuitFacts3& now,
                 const std::vector<std::string>& nowTakes);
}  // namespace quitAlert

// Whether a session attached to the guard takes it over: a held session that still exists and is busy or
// holds takes keeps it, and then only that very session may change the embedded flag.
enum class Attach3 { replace, flagOnly, keep };
Attach3 attachRule(bool heldExists, bool heldBusyOrTakes, bool sameSession) noexcept;

}  // namespace quillmar::companion
