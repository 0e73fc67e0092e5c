/*
 * Holds the stage's shared state and tells listeners when it changes. The constructor connects the
 * audio engine, the language switch and the MIDI acceptance check, then restores the last genre if
 * asked. Setters store a value and signal it; setSong goes further through songDidChange, which
 * renews the stage revision and brings the mix's room and guitar into line with the song. select
 * moves the stage to another track and bar and closes what belonged to the old one. The clock,
 * frame, loop and audibility helpers near the end carry the timing of playback.
 */
#include "stage/Studio.h"

#include <QTimer>

#include <algorithm>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/HostTime.h"
#include "core/Lang.h"
#include "frame/StudioLanguage.h"
#include "platform/audio/AudioPlayer.h"
#include "stage/DemoSongs.h"

namespace quillmar::stage {

// The clock of the MIDI layer, so live notes, MIDI stamps and playback feedback compare directly.
double hostSeconds() noexcept { return quillmar::hostSeconds(quillmar::hostTime()); }

namespace {

constexpr const char* lastGenreKey = "Quillmar3.LastGenre";

// Gives no value for a track outside the list, so gaining or losing a volume counts as a change
// when two songs are compared.
std::optional<double> volumeOf(const Song& song, std::int64_t t) {
    if (t < 0 || std::size_t(t) >= song.volume.size()) return std::nullopt;
    return song.volume[std::size_t(t)];
}

// A missing entry differs from a stored one, even from an empty list of tones.
std::optional<std::vector<double>> toneOf(const Song& song, std::int64_t t) {
    auto found = song.tones.find(t);
    if (found == song.tones.end()) return std::nullopt;
    return found->second;
}

}  // namespace

Studio::History Studio::emptyHistory() {
    // Steps are equal by revision alone: two steps holding the same song under different revisions
    // are still different steps.
    return History(historyLimit, [](const StageStep& a, const StageStep& b) { return a.revision == b.revision; });
}

Studio::Studio(bool restore, std::optional<std::filesystem::path> stageFolder, platform::Defaults& preferences,
               Environment environment, QObject* parent)
    : frame::Studio(parent),
      song_(rock()),
      enMode_(frame::StudioLanguage::shared().english()),
      environment_(std::move(environment)),
      preferences_(&preferences) {
    auto* system = environment_.audio ? environment_.audio : &platform::audioSystem();
    audio_ = std::make_unique<engine::Audio>([](platform::OutputStream&) {}, *system);
    stageFolder_ = stageFolder ? *stageFolder : platform::Folders::data("Quillmar-Oxbline3");
    // A folder given by the caller turns recovery on even when nothing is to be restored.
    recoveryEnabled_ = restore || stageFolder.has_value();
    audio_->mix().setGuitar(song_, false);
    // Plucks and damping share the stage's media clock, so injected clocks give consistent voices.
    stageStrings_.clock = [this] { return mediaTime(); };
    // The guarded pointer makes a report that arrives after the stage is gone do nothing.
    audio_->onOutputChanged = [self = QPointer<Studio>(this)](bool lost) {
        if (self) self->setSilent(lost);
    };
    // Acceptance is derived; its watchers (the MIDI panel) hear every change of what it reads.
    accepting_ = acceptsPerformanceMIDI();
    using Signal = void (Studio::*)();
    for (Signal signal : {&Studio::modeChanged, &Studio::trackChanged, &Studio::sheetChanged, &Studio::alertChanged,
                        &Studio::openingChanged, &Studio::exportingChanged, &Studio::busyChanged})
        connect(this, signal, this, &Studio::recheckAcceptance);
    connect(this, &frame::Studio::producingChanged, this, &Studio::recheckAcceptance);
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &Studio::followLanguage);
    if (!restore) return;
    const auto stored = preferences_->string(lastGenreKey);
    // A missing or unknown name falls back to rock.
    const Genre genre = stored && *stored == "classical" ? Genre::classical : Genre::rock;
    try {
        restoreStage(genre);
    } catch (...) {
        // A failed restore ends here as an alert, so the stage is still built.
        setAlert(enMode_ ? "Session unreadable" : "无法读取上次保存");
    }
    // Restoring the other genre parks the song the model starts with. That song is nobody's work and was
    // never read from the files of its genre: kept, it would stand in for that genre's own saved
    // performance and draft when the user switches to it, and a save would then overwrite them.
    workspaces_.clear();
}

void Studio::recheckAcceptance() {
    const bool now = acceptsPerformanceMIDI();
    // Several signals lead here, often without effect on the answer; listeners hear only when it
    // flips.
    if (now == accepting_) return;
    accepting_ = now;
    emit acceptsPerformanceMIDIChanged();
}

Studio::~Studio() {
    // Teardown stops nothing and deletes no file; the engine and its handler go with the model.
    if (audio_) audio_->onOutputChanged = nullptr;
}

// ---- Published state --------------------------------------------------------------------------------

#define QUILLMAR_ASSIGN(field, signal) \
    do {                               \
        field = std::move(value);      \
        emit signal();                 \
    } while (false)

// The macro signals after storing, so a listener reads the new value, and it signals even when the
// value is the same as before. Callers that want no needless signal compare first, as tick does
// with the bar.
void Studio::setLastTake(std::optional<PerformanceTake3> value) { QUILLMAR_ASSIGN(lastTake_, lastTakeChanged); }
void Studio::setProducing(bool value) {
    QUILLMAR_ASSIGN(producing_, producingChanged);
    emit stageChanged();
}
void Studio::setAgentEnabled(bool value) { QUILLMAR_ASSIGN(agentEnabled_, agentEnabledChanged); }
void Studio::setShowBoard(bool value) { QUILLMAR_ASSIGN(showBoard_, showBoardChanged); }
void Studio::setTrack(int value) { QUILLMAR_ASSIGN(track_, trackChanged); }
void Studio::setBar(int value) { QUILLMAR_ASSIGN(bar_, barChanged); }
void Studio::setMode(int value) { QUILLMAR_ASSIGN(mode_, modeChanged); }
void Studio::setPage(int value) { QUILLMAR_ASSIGN(page_, pageChanged); }
void Studio::setDirty(bool value) { QUILLMAR_ASSIGN(dirty_, dirtyChanged); }
void Studio::setSilent(bool value) { QUILLMAR_ASSIGN(silent_, silentChanged); }
void Studio::setFull(bool value) { QUILLMAR_ASSIGN(full_, fullChanged); }
void Studio::setFold(bool value) { QUILLMAR_ASSIGN(fold_, foldChanged); }
void Studio::setEnMode(bool value) {
    // The interface's one language switch holds the flag; its change comes back through `followLanguage`.
    frame::StudioLanguage::shared().setEnglish(value);
    // The direct call sets the flag even if the switch sends no signal. If it does send one,
    // followLanguage runs twice with the same value.
    followLanguage(value);
}

void Studio::followLanguage(bool value) {
    QUILLMAR_ASSIGN(enMode_, enModeChanged);
    emit stageChanged();
}

void Studio::setRunning(bool value) { QUILLMAR_ASSIGN(running_, runningChanged); }
void Studio::setRec(bool value) {
    QUILLMAR_ASSIGN(rec_, recChanged);
    emit stageChanged();
}
void Studio::setMetro(bool value) { QUILLMAR_ASSIGN(metro_, metroChanged); }
void Studio::setPos(double value) { QUILLMAR_ASSIGN(pos_, posChanged); }
void Studio::setFollow(bool value) { QUILLMAR_ASSIGN(follow_, followChanged); }
void Studio::setZoom(double value) { QUILLMAR_ASSIGN(zoom_, zoomChanged); }
void Studio::setSplit(std::optional<bool> value) { QUILLMAR_ASSIGN(split_, splitChanged); }
void Studio::setOct(int value) { QUILLMAR_ASSIGN(oct_, octChanged); }
void Studio::setVelocity(int value) { QUILLMAR_ASSIGN(velocity_, velocityChanged); }
void Studio::setSustain(bool value) { QUILLMAR_ASSIGN(sustain_, sustainChanged); }
void Studio::setMagnify(bool value) { QUILLMAR_ASSIGN(magnify_, magnifyChanged); }
void Studio::setStrum(bool value) { QUILLMAR_ASSIGN(strum_, strumChanged); }
void Studio::setStrings(bool value) { QUILLMAR_ASSIGN(strings_, stringsChanged); }
void Studio::setFret(int value) { QUILLMAR_ASSIGN(fret_, fretChanged); }
void Studio::setShape(std::vector<int> value) { QUILLMAR_ASSIGN(shape_, shapeChanged); }
void Studio::setHeld(std::map<std::int64_t, Note> value) { QUILLMAR_ASSIGN(held_, heldChanged); }
void Studio::setPractice(std::shared_ptr<Practice3> value) {
    // The stage lets go of the old game here, but the game lives on while updatePractice still
    // holds it.
    QUILLMAR_ASSIGN(practice_, practiceChanged);
    emit stageChanged();
}
void Studio::setMidiPedals(std::set<std::int64_t> value) { QUILLMAR_ASSIGN(midiPedals_, midiPedalsChanged); }
void Studio::setSheet(std::string value) {
    QUILLMAR_ASSIGN(sheet_, sheetChanged);
    emit stageChanged();
}
void Studio::setAlert(std::string value) {
    QUILLMAR_ASSIGN(alert_, alertChanged);
    emit stageChanged();
}
void Studio::setNotice(std::string value) { QUILLMAR_ASSIGN(notice_, noticeChanged); }
void Studio::setBusy(bool value) {
    QUILLMAR_ASSIGN(busy_, busyChanged);
    emit stageChanged();
}
void Studio::setOpening(bool value) {
    QUILLMAR_ASSIGN(opening_, openingChanged);
    emit stageChanged();
}
void Studio::setExporting(bool value) {
    QUILLMAR_ASSIGN(exporting_, exportingChanged);
    emit stageChanged();
}
void Studio::setDraft(std::string value) { QUILLMAR_ASSIGN(draft_, draftChanged); }
void Studio::setEdit(Note value) { QUILLMAR_ASSIGN(edit_, editChanged); }
void Studio::setFile(desk::ExportFile3 value) { QUILLMAR_ASSIGN(file_, fileChanged); }
void Studio::setFilename(std::string value) { QUILLMAR_ASSIGN(filename_, filenameChanged); }
void Studio::setAnalysis(std::vector<Note> value) { QUILLMAR_ASSIGN(analysis_, analysisChanged); }
void Studio::setInput(std::optional<Bytes> value, std::string fileName) {
    // Stored before the signal, so a listener to inputChanged finds the name that belongs to the
    // new data.
    inputName_ = std::move(fileName);
    QUILLMAR_ASSIGN(input_, inputChanged);
}
void Studio::setOffset(double value) { QUILLMAR_ASSIGN(offset_, offsetChanged); }
void Studio::setSpan(int value) { QUILLMAR_ASSIGN(span_, spanChanged); }

#undef QUILLMAR_ASSIGN

void Studio::setSong(Song value) {
    // The old song is kept for songDidChange to compare with. Listeners to songChanged run before
    // that, while stageRevision_ is still the old one.
    Song old = std::exchange(song_, std::move(value));
    emit songChanged();
    songDidChange(old);
}

void Studio::songDidChange(const Song& old) {
    // Each setSong drops the audition base, so code that wants to keep one has to set it after the
    // call.
    if (auditionBase_) {
        auditionBase_.reset();
        emit stageChanged();
    }
    // voiceRecord compares this id when its answer arrives, so a song change in between cancels
    // that recording.
    stageRevision_ = Uuid::make();
    const Song& now = song_;
    // While a run plays a song with hall scenes, the sequence it started already drives the hall.
    const bool sequenced = running_ && !previewHall_ && now.reverbAutomation && !now.halls.empty();
    if ((old.pan != now.pan || !(old.reverb == now.reverb) || old.tones != now.tones) && !sequenced) {
        audio_->mix().setRoom(now, 0, 0, false);
    }
    // Tone and volume are compared for track 1 alone, but mute and solo for the whole lists, since
    // a solo on another track can silence this one.
    if (!(old.rig == now.rig) || toneOf(old, 1) != toneOf(now, 1) || volumeOf(old, 1) != volumeOf(now, 1) ||
        old.mute != now.mute || old.solo != now.solo) {
        audio_->mix().setGuitar(now, false);
    }
    emit stageChanged();
}

// ---- Selection and time -------------------------------------------------------------------------------

void Studio::select(std::int64_t track, std::int64_t bar) {
    // A voice recording still waiting for its answer must not begin after the selection has moved.
    voiceRequest_.reset();
    pausePractice(true);
    releaseAll();
    stageStrings_.reset();
    setTrack(int(track));
    setBar(int(bar));
    // During a run tick keeps the position, so only a resting stage jumps to the bar.
    if (!running_) setPos(double(bar) * 16);
    if (track == 4 && mode_ == 1) setMode(0);
    const auto tracks = song_.tracks();
    if (auto at = std::find(tracks.begin(), tracks.end(), track); at != tracks.end()) {
        const int i = int(at - tracks.begin());
        // The page may not pass the track's place in the list. With tracks 0, 1, 3 and 4, choosing
        // 3 gives place 2, so page 3 becomes 2 while page 1 stays. A track that is not listed
        // leaves the page alone.
        setPage(std::min(page_, i));
    }
}

std::int64_t Studio::frameOf(const Note& note) const {
    // The lag is in seconds and shifts this note alone. With steps of 0.125 s, step 8, a lag of
    // 0.01 and a rate of 48000, the note falls 48480 frames after origin_. Rounding once from the
    // origin keeps errors from adding up along the song.
    return origin_ + std::llround((stepSeconds() * double(note.s) + note.lag) * rate);
}

std::int64_t Studio::frameOfStep(std::int64_t step) const {
    // The bare grid without lag, used for clicks. Negative steps work too, as the count-in needs
    // them when a run starts at bar 0.
    return origin_ + std::llround(stepSeconds() * double(step) * rate);
}

double Studio::mediaTime() const { return environment_.mediaTime ? environment_.mediaTime() : hostSeconds(); }

std::int64_t Studio::counterNow() const {
    // The counter is read under the mix's lock. It may have moved on by the time the caller uses
    // it, so tick reads it once and measures the whole pass against that value.
    std::lock_guard guard(audio_->mix().lock);
    return audio_->mix().counter();
}

// Tells whether a timer exists, not whether it ticks: it is true during a run even where the
// environment keeps the timer from starting.
bool Studio::timerActive() const noexcept { return timer_ != nullptr; }

std::pair<std::int64_t, std::int64_t> Studio::loopRange() const {
    // Without chords this would be -1, and std::clamp is undefined when its upper bound is below
    // its lower one; 0 keeps both clamps valid and gives bar 0.
    const std::int64_t last = std::max<std::int64_t>(std::int64_t(song_.chords.size()) - 1, 0);
    const std::int64_t lo = std::clamp<std::int64_t>(song_.lo, 0, last);
    // Held at lo or above, so the range has at least one bar. With 8 chords, lo 6 and hi 20 give
    // bars 6 to 7, and lo 6 with hi 3 gives bar 6 alone.
    const std::int64_t hi = std::clamp<std::int64_t>(song_.hi, lo, last);
    return {lo, hi};
}

// Heard under the song's mute and solo flags; a track outside the mixer lists is not heard.
bool Studio::audibleNow(std::int64_t t) const {
    // Checked before the lists are indexed. The volume list counts as well, because tick reads it
    // as soon as this returns true.
    if (t < 0 || std::size_t(t) >= song_.mute.size() || std::size_t(t) >= song_.solo.size() ||
        std::size_t(t) >= song_.volume.size()) {
        return false;
    }
    // Mute wins over solo: a track with both flags is not heard.
    if (song_.mute[std::size_t(t)]) return false;
    bool anySolo = false;
    // Only tracks the song lists can solo, so a flag left on another one does not silence the
    // rest.
    for (auto other : song_.tracks()) {
        if (other >= 0 && std::size_t(other) < song_.solo.size() && song_.solo[std::size_t(other)]) anySolo = true;
    }
    return !anySolo || song_.solo[std::size_t(t)];
}

std::string Studio::describe(const std::exception& error) const { return describeFailure(error, enMode_); }

std::shared_ptr<frame::Studio> makeStage(bool restore, std::optional<std::filesystem::path> stageFolder,
                                         platform::Defaults& preferences) {
    return std::make_shared<Studio>(restore, std::move(stageFolder), preferences);
}

}  // namespace quillmar::stage
