/*
 * Runs the phrase game at the piano: opens and closes it, plays a phrase or the player's ending
 * with a moving beat, and sounds single keys. The game sits in practice_, and updatePractice
 * signals a change to it only when something really differs. hearPhrase resets the game, starts
 * the audio and hands over to queuePhrase, which puts the notes in the mix at once and leaves a
 * timer to follow the beat. pausePractice ends playback, and with exit set it drops the game too.
 */
#include <QPointer>
#include <QTimer>

#include <exception>

#include "core/HostTime.h"
#include "desk/Desk3.h"
#include "stage/Studio.h"

namespace quillmar::stage {

namespace {

constexpr double slotShare = 0.8;  // a phrase note sounds for this share of its beat

// The 88 keys of a piano as MIDI note numbers, A0 at 21 to C8 at 108, both included.
bool pianoKey(std::int64_t pitch) { return pitch >= 21 && pitch <= 108; }

}  // namespace

void Studio::updatePractice(const std::function<void(Practice3&)>& change) {
    if (!practice_) return;
    // The game stays alive while it changes, even if the change ends up closing it.
    const std::shared_ptr<Practice3> game = practice_;
    // A copy to compare with, because the change works on the game in place.
    const Practice3 before = *game;
    change(*game);
    if (practice_ == game && !(*game == before)) emit practiceChanged();
}

void Studio::openPractice() {
    if (track_ != 0 || mode_ != 0 || !readyForPractice()) return;
    releaseAll();
    audio_->mix().clear();
    setPractice(std::make_shared<Practice3>());
}

void Studio::openPianoPractice(bool fromLearning) {
    if (!producing_ || !readyForPractice()) return;
    // Read first, since the calls below move the stage away from what closePractice later has to
    // bring back.
    const Practice3::Origin origin{fromLearning, track_, mode_, page_, full_};
    openInstruments(0);
    openPractice();
    updatePractice([&](Practice3& game) { game.origin = origin; });
}

void Studio::pausePractice(bool exit) {
    if (!practice_) return;
    // The phrase timer knows itself by this pointer, so clearing it retires a tick still to come.
    // Deletion is deferred because that timer's own handler calls this method at the end of a
    // phrase.
    if (practiceTimer_) {
        practiceTimer_->stop();
        practiceTimer_->deleteLater();
        practiceTimer_ = nullptr;
    }
    releaseAll();
    audio_->mix().clear();
    if (exit) {
        setPractice(nullptr);
        audio_->mix().setRoom(song_, 0, 0, false);
        audio_->mix().setGuitar(song_, false);
        return;
    }
    updatePractice([](Practice3& game) {
        game.playback.reset();
        game.previous.reset();
        game.timing.reset();
        game.inputStart = hostTime();
    });
}

void Studio::closePractice(bool discardEnding) {
    if (!practice_ || rec_ || running_ || recorder_ || busy_ || exporting_ || opening_) return;
    // An ending blocks the close unless it was exported with the same notes and tempo, or the
    // caller agrees to lose it. A new tempo after the export blocks again.
    if (const auto mine = practice_->answer(); mine && !discardEnding) {
        const Practice3::ExportedEnding now{*mine, practice_->bpm()};
        if (!practice_->exported || !(*practice_->exported == now)) return;
    }
    const std::optional<Practice3::Origin> origin = practice_->origin;
    if (!origin) {
        pausePractice(true);
        return;
    }
    returnToStudio();
    if (producing_) {
        // select comes first because it can lower the page and force mode 0, which would undo a
        // mode or page set before it.
        select(origin->track, bar_);
        setMode(int(origin->mode));
        setFull(origin->full);
        setPage(int(origin->page));
    }
    if (origin->learning) {
        if (const auto desk = this->desk(); desk && !desk->modal() && desk->error().empty())
            desk->setSheet(desk::Sheet3::learn);
    }
}

void Studio::hearPhrase(Practice3::Playback version) {
    if (!practice_ || exporting_) return;
    pausePractice(false);
    audio_->start();
    setSilent(audio_->fallback());
    queuePhrase(version);
}

void Studio::queuePhrase(Practice3::Playback version) {
    if (!practice_ || practice_->playback || rec_ || running_) return;
    std::vector<std::optional<std::int64_t>> phraseNotes;
    if (version == Practice3::Playback::answer) {
        const auto mine = practice_->answer();
        if (!mine) return;
        phraseNotes = *mine;
    } else {
        for (auto p : practice_->pitches()) phraseNotes.emplace_back(p);
    }
    const std::uint64_t now = hostTime();
    updatePractice([&](Practice3& game) {
        game.playback = version;
        game.previous.reset();
        game.timing.reset();
        game.inputStart = now;
        game.beat = 0;
    });

    const std::int64_t start = counterNow();
    const std::int64_t frames = phraseBeatFrames(practice_->slow);
    // With a beat of 24000 frames a note sounds for 19200 and leaves 4800 silent before the next.
    const auto sounding = std::int64_t(slotShare * double(frames));
    for (std::size_t i = 0; i < phraseNotes.size(); ++i) {
        // An empty slot is a rest: it adds no note but keeps its beat, as the index still counts
        // it.
        if (!phraseNotes[i]) continue;
        const Note note{.t = 0, .n = *phraseNotes[i], .s = -1, .d = 1, .v = 85, .lag = 0};
        audio_->mix().add(note, start + std::int64_t(i) * frames, sounding, song_, engine::Take{}, 1.0f);
    }

    const auto count = std::int64_t(phraseNotes.size());
    auto* timer = new QTimer(this);
    timer->setInterval(30);
    practiceTimer_ = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [self = QPointer<Studio>(this), timer, start, frames, count] {
        // A pause or a newer phrase has taken over, so this timer must leave the game alone.
        if (!self || self->practiceTimer_ != timer) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        // Whole beats since the start: 60000 frames at 24000 a beat give beat 2. From count on,
        // the phrase is over.
        const std::int64_t b = (self->counterNow() - start) / frames;
        if (b < count) {
            if (self->practice_ && self->practice_->beat != b)
                self->updatePractice([b](Practice3& game) { game.beat = b; });
            return;
        }
        self->pausePractice(false);
    });
    timer->start();
}

void Studio::exportAnswer() {
    if (!practice_ || !practice_->answer()) return;
    pausePractice(false);
    Bytes data;
    try {
        data = practice_->midi();
    } catch (const std::exception&) {
        setAlert(enMode_ ? "Could not export your ending" : "无法导出答句");
        return;
    }
    setFile(desk::ExportFile3{std::move(data), desk::ExportFile3::Format::mid});
    setFilename("Jade Steps - My ending.mid");
    setExporting(true);
}

void Studio::previewKey(std::int64_t pitch, bool answer) {
    if (track_ != 0 || !pianoKey(pitch) || (practice_ && practice_->playback) || exporting_) return;
    // Stamped before the audio starts, so a slow start does not count as the player's delay.
    const std::uint64_t at = hostTime();
    // A failing start reports through the engine's output callback and leaves the silent clock running.
    audio_->start();
    setSilent(audio_->fallback());
    auditionKey(pitch, answer, at);
}

void Studio::auditionKey(std::int64_t pitch, bool answer, std::uint64_t at) {
    if (track_ != 0 || !pianoKey(pitch) || (practice_ && practice_->playback)) return;
    const Note note{.t = 0, .n = pitch, .s = -1, .d = 1, .v = 80, .lag = 0};
    audio_->mix().add(note, counterNow(), keyFrames, song_, engine::Take{}, 1.0f);
    if (answer && !rec_ && !running_)
        updatePractice([&](Practice3& game) { game.play(pitch, Practice3::Input::accessible(), at); });
}

}  // namespace quillmar::stage
