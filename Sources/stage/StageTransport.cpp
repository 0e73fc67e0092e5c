/*
 * Runs playback and recording from start to stop. start halts whatever ran before, fixes the range
 * in steps, sets origin_ on the engine's counter and sorts the song's notes into queue_. tick
 * follows that counter: it hands notes to the mix a little ahead of time, strikes the on-screen
 * strings when notes fall due, and loops or stops at limit_. stop takes the run down in a fixed
 * order and turns a recording into the last take, with finishVoiceTake reading the microphone file
 * first. A bar has 16 steps, and frameOf and frameOfStep turn steps into frames.
 */
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/Failure.h"
#include "core/Files3.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/media/Media.h"
#include "stage/Studio.h"

namespace quillmar::stage {

void Studio::start(bool record, bool audition, bool looping) {
    if (practice_) return;
    // Ends the previous run and gives up its microphone lease before a new one is asked for. With
    // looping set, the playback feedback carries on across the restart.
    stop(true, looping);
    previewHall_ = audition;
    audio_->start();
    setSilent(audio_->fallback());

    const bool voice = record && track_ == 4;
    if (voice) {
        microphoneLease_.reset();
        try {
            const auto folder = environment_.ownershipFolder.empty() ? devices::CaptureLease3::standardDirectory()
                                                                     : environment_.ownershipFolder;
            // If the lease is refused the stage stays at rest: the old run is stopped and no
            // running or recording flag is set yet.
            microphoneLease_.emplace(false, enMode_, folder);
        } catch (const std::exception& error) {
            setAlert(describe(error));
            return;
        }
    }

    const auto [lo, hi] = loopRange();
    if (!audition && song_.loop && (bar_ < lo || bar_ > hi)) setBar(int(lo));
    queueStart_ = bar_;
    const std::int64_t first = std::int64_t(bar_) * 16;
    // The first step past the range. A loop over bars 2 to 5 ends at (5 + 1) * 16 = 96; without a
    // loop, or in an audition, the range runs to the end of the song.
    limit_ = song_.loop && !audition ? (hi + 1) * 16 : std::int64_t(song_.chords.size()) * 16;
    // The take begins where the run does, however the run was asked for.
    if (voice) micBar_ = queueStart_;

    if (record) {
        takeGeneration_ = Uuid::make();
        setLastTake(std::nullopt);
    } else if (!audition && !looping) {
        playbackFeedback_.setStartedAt(std::nullopt);
        playbackFeedback_.pending = true;
    }
    setRec(record);
    setRunning(true);

    // A recording of notes waits a full bar plus a margin, so the earliest count-in click, 16
    // steps before the start, still lies ahead. Voice has its own lead and no clicks.
    const double lead = voice ? voiceLead : record ? 16 * stepSeconds() + recordingLeadExtra : playbackLead;
    if (voice && silent_) {
        stop(true, false);
        setAlert(enMode_ ? "Audio device unavailable. Check audio settings." : "音频设备尚未连接，请检查系统音频设备后重试");
        return;
    }
    // The engine's clock as it stood when the recorder read the device's: asking it to record may take a
    // while (a long take's buffer), and the take starts at that device time + lead.
    std::optional<std::int64_t> counted;
    if (voice) {
        try {
            recorderFile_ = microphoneFile();
            auto recorder = environment_.microphone ? environment_.microphone(recorderFile_)
                                                    : openMicrophone(recorderFile_, environment_.audio ? *environment_.audio : platform::audioSystem());
            if (!recorder) throw Failure::invalid();
            // Only making the recorder has words of its own to show; a recorder that will not get ready or
            // start on time is the stage's plain refusal.
            try {
                recorder->prepare();
                const double deviceNow = recorder->deviceTime();
                counted = counterNow();
                recorder->record(deviceNow + lead, double(limit_ - first) * stepSeconds());
            } catch (const std::exception&) {
                throw Failure::invalid();
            }
            // Kept only once recording has begun, so the stop in the catch below finds no recorder
            // and does not try to finish a take.
            recorder_ = std::move(recorder);
        } catch (const std::exception& error) {
            std::error_code ignored;
            if (!recorderFile_.empty()) std::filesystem::remove(recorderFile_, ignored);
            recorderFile_.clear();
            stop(true, false);
            setAlert(describe(error));
            return;
        }
    }

    // The frame where step 0 falls, which may lie in the past. Starting at step 32 with steps of
    // 0.125 s and a lead of 0.5 s gives 0.5 - 4 = -3.5 s, so step 32 itself comes 0.5 s after the
    // counted frame.
    origin_ = counted.value_or(counterNow()) + std::llround((lead - double(first) * stepSeconds()) * rate);
    {
        Song handed = song_;
        if (audition) handed.reverbAutomation = false;
        audio_->mix().sequence(handed, origin_, first, false);
    }

    queue_.clear();
    for (const auto& note : song_.events) {
        // Notes that began earlier but still sound at the start are included: with first at 32, a
        // note at step 30 lasting 4 steps is in, one lasting 2 is out. A voice recording leaves
        // out the old voice note it is about to replace.
        if (note.s + note.d > first && note.s < limit_ && !(voice && note.t == 4)) queue_.push_back(note);
    }
    // Both cursors in tick stop at the first note not yet due, so the order must be by frame, lag
    // included, and not by step alone.
    std::stable_sort(queue_.begin(), queue_.end(),
                     [this](const Note& a, const Note& b) { return frameOf(a) < frameOf(b); });
    next_ = 0;
    nextStringCue_ = 0;
    beat_ = first;

    if (record && !voice) {
        for (std::int64_t back : {4, 8, 12, 16}) click(first - back);
    }

    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(std::chrono::milliseconds(14));
    connect(timer_, &QTimer::timeout, this, [self = QPointer<Studio>(this)] {
        if (self) self->tick();
    });
    if (environment_.timer) timer_->start();
    tick();
}

void Studio::tick() {
    if (!running_) return;
    auto& mix = audio_->mix();
    mix.prime();
    const std::int64_t now = counterNow();
    const double stepFrames = stepSeconds() * rate;
    const double cur = double(now - origin_) / stepFrames;

    if (cur >= double(limit_)) {
        const auto [lo, hi] = loopRange();
        if (song_.loop && !rec_ && !previewHall_) {
            // The bar goes back first, since start takes its first step from bar_. A recording
            // does not come this way: it ends at the limit even with the loop on.
            setBar(int(lo));
            start(false, false, true);
        } else {
            stop(true, false);
            setBar(song_.loop ? int(lo) : 0);
            setPos(double(bar_) * 16);
        }
        return;
    }

    if (silent_ && !rec_ && !audio_->fallback()) setSilent(false);
    // Feedback counts from the run's first step, not from the beginning of the lead.
    if (!silent_ && cur >= double(queueStart_ * 16) && playbackFeedback_.pending) {
        playbackFeedback_.pending = false;
        playbackFeedback_.setStartedAt(mediaTime());
    }
    if (std::abs(cur - pos_) > resync || pos_ < 0) setPos(cur);
    if (cur >= 0 && follow_) {
        const int b = int(std::int64_t(cur) / 16);
        if (b != bar_) setBar(b);
    }

    while (beat_ < limit_ && now + lookAhead >= frameOfStep(beat_)) {
        if (metro_) click(beat_);
        // Moves on even with the metronome off, so turning it on during a run clicks from the
        // present beat and not through the missed ones.
        beat_ += 4;
    }

    bool anySolo = false;
    for (auto t : song_.tracks()) {
        if (t >= 0 && std::size_t(t) < song_.solo.size() && song_.solo[std::size_t(t)]) anySolo = true;
    }
    // Strings are struck when the note is due, without the look-ahead used for the mix below,
    // hence a cursor of their own. It also passes notes that are not shown, so they cannot turn up
    // late.
    while (nextStringCue_ < queue_.size() && frameOf(queue_[nextStringCue_]) <= now) {
        const Note& note = queue_[nextStringCue_++];
        const std::int64_t lateness = now - frameOf(note);
        const auto t = std::size_t(note.t);
        const bool listed = note.t >= 0 && t < song_.mute.size() && t < song_.solo.size();
        if (note.t == track_ && mode_ == 0 && !producing_ && listed && !song_.mute[t] && (!anySolo || song_.solo[t]) &&
            lateness < pickLateness) {
            // Backdated to the moment the note was due: 480 frames late at a rate of 48000 is 0.01
            // s.
            stageStrings_.play(note, std::nullopt, false, mediaTime() - double(lateness) / rate);
        }
    }

    while (next_ < queue_.size()) {
        const std::int64_t f = frameOf(queue_[next_]);
        if (now + lookAhead < f) break;
        Note note = queue_[next_++];
        // Mute and solo are read here, so a change during the run affects notes not yet handed
        // over. The check also guards the volume lookup below, as it refuses tracks outside the
        // mixer lists.
        if (!audibleNow(note.t)) continue;
        const std::int64_t late = std::max<std::int64_t>(now - f, 0);
        if (note.t == 3 && late > drumLateness) continue;
        // A late voice note skips into its take by the time lost, so it stays in line with the
        // other tracks.
        if (note.t == 4) note.sourceOffset = note.sourceOffset.value_or(0) + double(late) / rate;
        // The end stays where it was: of 12000 frames with 3000 already gone, 9000 are left. At
        // least one frame remains.
        const std::int64_t length =
            std::max<std::int64_t>(std::llround(stepSeconds() * double(note.d) * rate) - late, 1);
        mix.add(note, std::max(f, now), length, song_, note.t == 4 ? mic_ : engine::Take{},
                float(song_.volume[std::size_t(note.t)]));
    }
}

void Studio::click(std::int64_t step) {
    Note note{.t = -1, .n = step % 16 == 0 ? 1 : 0, .s = step, .d = 1, .v = 96, .lag = 0};
    audio_->mix().add(note, frameOfStep(step), clickFrames, song_, engine::Take{}, 1.0f);
}

void Studio::stop(bool checkpoint, bool restartingLoop) {
    // Cancels a voiceRecord whose answer is still on its way.
    voiceRequest_.reset();
    const bool wasRecording = rec_;

    pausePractice(true);
    if (timer_) {
        timer_->stop();
        // tick can call stop from inside this timer's own signal, so the timer must not be deleted
        // on the spot.
        timer_->deleteLater();
        timer_ = nullptr;
    }
    releaseAll();
    audio_->mix().clear();
    stageStrings_.reset();
    previewHall_ = false;

    if (!restartingLoop) {
        playbackFeedback_.setStartedAt(std::nullopt);
        playbackFeedback_.pending = false;
    }
    audio_->mix().setRoom(song_, 0, 0, false);
    audio_->mix().setGuitar(song_, false);

    if (preview_) preview_->stop();
    setRunning(false);
    setRec(false);
    setPos(double(bar_) * 16);

    // Runs before the lease is given up and before the last take is made, because it adds the
    // voice note to recorded_ and replaces mic_, and the take is built from both. It also reads
    // recordingSnapshotted_, which is cleared only afterwards.
    if (recorder_) finishVoiceTake();
    microphoneLease_.reset();

    if (wasRecording) {
        recordingSnapshotted_ = false;
        setLastTake(PerformanceTake3::make(song_, recorded_, queueStart_ * 16, std::int64_t(mic_->size())));
        recorded_.clear();
        if (checkpoint) checkpointRecording();
    }
}

void Studio::finishVoiceTake() {
    auto recorder = std::move(recorder_);
    const auto file = std::exchange(recorderFile_, {});
    bool taken = false;
    try {
        // A recorder that cannot complete its file leaves no take, but the stop still runs to the end.
        recorder->stop();
        const Bytes bytes = Files3::read(file);
        auto samples = platform::decode(bytes.span(), rate);
        const double stepFrames = stepSeconds() * rate;
        const auto byLength = std::int64_t(std::ceil(double(samples.size()) / stepFrames));
        // A take is cut at the end of the run. At 6000 frames a step, 100001 samples make 17
        // steps, the last partly filled; no samples make 0 and so no take.
        const std::int64_t steps = std::min(limit_ - micBar_ * 16, byLength);
        const auto others = std::count_if(song_.events.begin(), song_.events.end(), [](const Note& n) { return n.t != 4; });
        // Old voice notes are not counted, since the new one replaces them; one free place is
        // enough.
        if (steps >= 1 && std::size_t(others) < eventCap) {
            // One pass is one undo step: notes played on another track during the take may have made it.
            if (!recordingSnapshotted_) snapshot(document::StudioAction3::recording);
            setDirty(true);
            Song changed = song_;
            changed.voice = bytes;
            std::erase_if(changed.events, [](const Note& n) { return n.t == 4; });
            Note take{.t = 4, .n = 0, .s = micBar_ * 16, .d = steps, .v = voiceVelocity, .lag = 0};
            changed.events.push_back(take);
            // Set before the song, so listeners to songChanged already find the new samples.
            mic_ = std::make_shared<const std::vector<float>>(std::move(samples));
            recorded_.push_back(take);
            setSong(std::move(changed));
            emit micChanged();
            taken = true;
        }
    } catch (const std::exception&) {
    }
    if (!taken) setAlert(enMode_ ? "No recording captured" : "未取得有效录音");
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

std::filesystem::path Studio::microphoneFile() {
    // Voice takes stay in a folder only this user can enter, so nobody else on the machine hears them.
    if (!scratch_) scratch_.emplace("quillmar-voice");
    return scratch_->path() / (Uuid::make().text() + ".wav");
}

void Studio::setStageLoop(bool on, std::optional<std::pair<std::int64_t, std::int64_t>> range) {
    const auto [lower, upper] = range ? *range : std::pair{song_.lo, song_.hi};
    if (lower < 0 || upper >= std::int64_t(song_.chords.size()) || lower > upper) return;
    if (on == song_.loop && lower == song_.lo && upper == song_.hi) return;
    snapshot(document::StudioAction3::timeline);
    Song changed = song_;
    // The three changes are published one by one, and listeners see the states between. Going from
    // bars 0 to 1 to bars 4 to 5 passes through lo 4 and hi 1, which loopRange reads as bar 4
    // alone.
    changed.lo = lower;
    setSong(changed);
    changed.hi = upper;
    setSong(changed);
    changed.loop = on;
    setSong(std::move(changed));
}

void Studio::setStageTempo(std::int64_t bpm) {
    // Clamped before the comparison, so asking for more than the maximum while already there
    // neither stops the run nor adds an undo step.
    const std::int64_t t = std::clamp(bpm, minTempo, maxTempo);
    if (t == song_.bpm) return;
    stop(true, false);
    snapshot(document::StudioAction3::timeline);
    Song changed = song_;
    changed.bpm = t;
    setSong(std::move(changed));
}

void Studio::setPreview(std::unique_ptr<platform::AudioPlayer> player) {
    if (preview_ && preview_ != player) preview_->stop();
    preview_ = std::move(player);
}

}  // namespace quillmar::stage
