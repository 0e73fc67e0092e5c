/*
 * Decides from a snapshot of facts whether the process may quit, and changes nothing itself.
 * applicationShouldTerminate either takes its answer from requestQuit or asks for the alert; the
 * button pressed there goes to quitAlert::outcome together with facts read again afterwards. The
 * caller carries out the effects listed in the results.
 */
#include "companion/AudioQuitRules3.h"

namespace quillmar::companion {

QuitAnswer3 requestQuit(const QuitFacts3& f) {
    if (!f.session) return {};
    if (!f.busy() && !f.holdsTakes) return {};
    // From here on the session is busy or holds takes, so the remaining rows all cancel and their
    // order only picks the message. A running session with app routes and takes is told to stop
    // routing first.
    if (f.phase != routing::LoopSession3::Phase::idle)
        return {QuitReply3::cancel,
                Words3{"请先停止音频路由，再处理录音后退出。", "Stop audio routing and review any takes before quitting."}};
    if (f.appRoutes)
        return {QuitReply3::cancel,
                Words3{"请先到「应用混音」还原已接管的应用，再退出。", "Restore active apps in App mixer before quitting."}};
    if (f.embedded)
        return {QuitReply3::cancel,
                Words3{"请先将录音写入工程，或逐个导出 WAV 后点「清除」，再退出。",
                       "Before quitting, add the takes to the project or export each WAV and choose Clear."}};
    if (f.allTakesSaved)
        return {QuitReply3::cancel,
                Words3{"请检查导出的录音，点「完成」后再退出。", "Check the exported files and choose Done before quitting."}};
    return {QuitReply3::cancel,
            Words3{"请先逐个导出 WAV，再点「完成」。要放弃录音，请点「清除」。",
                   "Export each WAV and choose Done. Choose Clear only to discard takes."}};
}

QuitDecision3 applicationShouldTerminate(const QuitFacts3& f) {
    QuitDecision3 d;
    if (!f.session || (!f.busy() && !f.holdsTakes) || f.embedded) {
        d.answer = requestQuit(f);
        return d;
    }
    d.activate = true;
    if (f.busy() || f.checkingExports) {
        // Idle with no export check means app routes alone made the session busy, so the playback
        // pane is shown.
        d.pane = f.phase == routing::LoopSession3::Phase::idle && !f.checkingExports ? routing::LoopSession3::Pane::playback : routing::LoopSession3::Pane::canvas;
        d.reopen = true;
        d.answer = requestQuit(f);
        return d;
    }
    // Left here: an idle session that is not embedded, has no app routes and holds takes. The
    // cancel below stands in until outcome() has a response.
    d.alert = true;
    d.answer = {QuitReply3::cancel, std::nullopt};
    return d;
}

namespace quitAlert {

Words3 title(Button3 button) noexcept {
    switch (button) {
        case Button3::review: return {"查看录音", "Review takes"};
        case Button3::cancel: return {"取消", "Cancel"};
        case Button3::discard: return {"放弃录音并退出", "Discard takes and quit"};
    }
    // Reached only by a value outside the enumerators.
    return {"取消", "Cancel"};
}

Outcome3 outcome(std::optional<Button3> response, const std::vector<std::string>& before, const QuitFacts3& now,
                 const std::vector<std::string>& nowTakes) {
    if (response == Button3::review) {
        if (!now.session) return {};
        return {QuitReply3::cancel, false, routing::LoopSession3::Pane::canvas, true};
    }
    if (response != Button3::discard) return {};
    // A session that went away while the alert was open took its takes with it: nothing is left to keep.
    if (!now.session) return {QuitReply3::now, false, std::nullopt, false};
    if (now.busy() || now.checkingExports) return {};
    // The discard covers just the takes the user was asked about: if before is {a} and now {a, b},
    // quitting is cancelled and b survives. The comparison also depends on order.
    if (nowTakes != before) return {};
    return {QuitReply3::now, true, std::nullopt, false};
}

}  // namespace quitAlert

Attach3 attachRule(bool heldExists, bool heldBusyOrTakes, bool sameSession) noexcept {
    // An idle held session without takes is replaced, even by itself.
    if (heldExists && heldBusyOrTakes) return sameSession ? Attach3::flagOnly : Attach3::keep;
    return Attach3::replace;
}

}  // namespace quillmar::companion
