/*
 * Turns the practice game held by the studio into display state, and panel actions into changes of
 * that game. The action methods leave `look_` alone: it is rebuilt only in `refresh`, which runs
 * when the studio is replaced or reports a change of the game or the language. Everything hangs on
 * `studio_`, which may be null, so the methods test it or `open()` before they use it. Actions
 * that replace the ending, the question or the speed pause playback first, then edit the game in
 * one `updatePractice` call.
 */
#include "learning/PracticePanel3.h"

#include <QUrl>
#include <QVariantMap>

#include "frame/PerformanceKeys.h"
#include "frame/ViewRegistry3.h"
#include "stage/Studio.h"

namespace quillmar::learning {

using stage::Practice3;

PracticePanel3::PracticePanel3(QObject* parent) : QObject(parent) {}

QObject* PracticePanel3::studioObject() const { return studio_.data(); }

// An object of another type casts to null, so passing one detaches the panel just as passing null
// does.
void PracticePanel3::setStudio(QObject* studio) {
    auto* s = qobject_cast<stage::Studio*>(studio);
    if (s == studio_) return;
    // Drops each connection from the old studio to this panel, so a studio that is no longer shown
    // cannot trigger `refresh`.
    if (studio_) disconnect(studio_, nullptr, this, nullptr);
    studio_ = s;
    if (studio_) {
        connect(studio_, &stage::Studio::practiceChanged, this, &PracticePanel3::refresh);
        connect(studio_, &stage::Studio::enModeChanged, this, &PracticePanel3::refresh);
    }
    emit studioChanged();
    // Neither signal of the new studio has fired yet, so the look is rebuilt by hand here; with no
    // studio this resets it to the defaults.
    refresh();
}

void PracticePanel3::refresh() {
    if (studio_ && studio_->practice()) {
        const Practice3& game = *studio_->practice();
        // The key hints depend on the octave of this very game, so they are computed again on each
        // refresh and not kept.
        const auto keys = frame::PerformanceKeys{.track = 0}.pianoHints(hintOctave(game));
        look_ = practiceLook(game, studio_->enMode(), keys);
    } else {
        look_ = {};
    }
    // Emitted without comparing the looks, because `high`, `slow` and the other live getters share
    // this signal and may have changed while the look did not.
    emit changed();
}

bool PracticePanel3::open() const { return studio_ && studio_->practice(); }
bool PracticePanel3::english() const { return studio_ && studio_->enMode(); }
bool PracticePanel3::high() const { return open() && studio_->practice()->high; }
// With no game open the length reads 4.
int PracticePanel3::length() const { return open() ? int(studio_->practice()->length) : 4; }
bool PracticePanel3::slow() const { return open() && studio_->practice()->slow; }
bool PracticePanel3::timing() const { return open() && studio_->practice()->timingEnabled; }
bool PracticePanel3::adaptive() const { return open() && studio_->practice()->adaptive; }

// QML finds these values by their key strings, so the compiler does not notice when a key is
// renamed on one side only.
QVariantList PracticePanel3::cards() const {
    QVariantList out;
    for (const auto& c : look_.cards) {
        out.push_back(QVariantMap{{"matched", c.matched},
                                  {"highlighted", c.highlighted},
                                  {"text", q(c.text)},
                                  {"label", q(c.label)},
                                  {"value", q(c.value)}});
    }
    return out;
}

void PracticePanel3::setConfirmLeave(bool value) {
    if (confirmLeave_ == value) return;
    confirmLeave_ = value;
    emit confirmLeaveChanged();
}

void PracticePanel3::goBack() {
    if (!open()) return;
    const Practice3& game = *studio_->practice();
    const auto mine = game.answer();
    // Without an answer there is nothing to lose. An exported ending counts only if both answer
    // and tempo still match: one exported at 80 BPM asks again once the game is at another tempo.
    if (!mine || (game.exported && *game.exported == Practice3::ExportedEnding{*mine, game.bpm()})) {
        studio_->closePractice(false);
        return;
    }
    studio_->pausePractice(false);
    setConfirmLeave(true);
}

void PracticePanel3::discardAndLeave() {
    setConfirmLeave(false);
    if (studio_) studio_->closePractice(true);
}

void PracticePanel3::exportAnswer() {
    setConfirmLeave(false);
    if (studio_) studio_->exportAnswer();
}

void PracticePanel3::listen() {
    if (studio_) studio_->hearPhrase(Practice3::Playback::original);
}

void PracticePanel3::hearAnswer() {
    if (studio_) studio_->hearPhrase(Practice3::Playback::answer);
}

void PracticePanel3::stop() {
    if (studio_) studio_->pausePractice(false);
}

void PracticePanel3::hint() {
    if (studio_) studio_->updatePractice([](Practice3& g) { g.requestHint(std::nullopt); });
}

void PracticePanel3::hide() {
    if (!studio_) return;
    studio_->updatePractice([](Practice3& g) {
        g.difference.reset();
        g.hint.reset();
    });
}

void PracticePanel3::retry() {
    if (!open()) return;
    studio_->pausePractice(false);
    studio_->updatePractice([](Practice3& g) { g.restart(g.length, g.high); });
}

void PracticePanel3::chooseEnding(bool rest) {
    if (!open()) return;
    studio_->pausePractice(false);
    studio_->updatePractice([rest](Practice3& g) {
        // If a version is still playing after the pause, the game is left wholly unchanged.
        if (g.playback) return;
        g.previous.reset();
        g.timing.reset();
        g.difference.reset();
        g.hint.reset();
        // Resting settles the ending at once, while `choosing` leaves it open for a key to be
        // played.
        g.ending = rest ? Practice3::Ending::rest() : Practice3::Ending::choosing();
    });
}

void PracticePanel3::toggleOctave() {
    if (!open()) return;
    studio_->pausePractice(false);
    studio_->updatePractice([](Practice3& g) { g.restart(g.length, !g.high); });
}

void PracticePanel3::chooseLength(int length) {
    if (!open()) return;
    studio_->pausePractice(false);
    studio_->updatePractice([length](Practice3& g) { g.restart(length, g.high); });
}

void PracticePanel3::setSlow(bool slow) {
    if (!open()) return;
    studio_->pausePractice(false);
    studio_->updatePractice([slow](Practice3& g) {
        // The question and its ending stay; only the results tied to the former speed are cleared.
        g.slow = slow;
        g.previous.reset();
        g.timing.reset();
    });
}

void PracticePanel3::setTiming(bool on) {
    if (!studio_) return;
    studio_->updatePractice([on](Practice3& g) {
        // Switching in either direction clears earlier results, so none measured under the other
        // setting remains.
        g.timingEnabled = on;
        g.previous.reset();
        g.timing.reset();
    });
}

void PracticePanel3::setAdaptive(bool on) {
    if (!studio_) return;
    studio_->updatePractice([on](Practice3& g) {
        g.difference.reset();
        g.hint.reset();
        g.adaptive = on;
    });
}

}  // namespace quillmar::learning
