/*
 * Runs the recording panel on draft_, its own copy of the score, so the project stays untouched
 * until add() hands the draft to commit_. recordMidi() and recordAudio() start a device and
 * return; its callback later reaches finishMidi() or finishAudio(), which write into draft_ and
 * set changed_. Audio takes are kept as lists of part ids in takes_, and use() makes one of them
 * active by muting the others. Setters and device signals announce changes through emitChanged(),
 * and the view methods at the end work their texts out afresh from the current state.
 */
#include "recording/CapturePanel3.h"

#include "phrase/PhrasePanel3.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/FailureText.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "desk/Desk3.h"
#include "devices/Preview3.h"
#include "document/BeatClock3.h"
#include "document/StudioAction3.h"
#include "frame/Language.h"
#include "frame/StudioLanguage.h"
#include "recording/CaptureMeter3.h"

namespace quillmar::recording {

using devices::AudioPort3;
using devices::AudioTakePlan3;
using document::Clip3;
using document::Opus;
using document::Part3;

namespace {

// Stays in Chinese here; finishAudio() passes it through frame::displayStatus with the language in
// force when the problem is shown.
constexpr std::string_view badTake = "输入格式或录音范围无效";
constexpr int maxTracks = 96;

// The player used when the services bring no audition factory. It hands everything to a Preview3
// of its own, so each audition gets a fresh one.
class PreviewAudition final : public Audition3 {
public:
    void run(Bytes data, double from, double length, float level, std::string device,
             std::function<void(bool)> finished, std::function<void(std::optional<std::string>)> ready) override {
        preview_.run(std::move(data), from, length, level, std::move(device), std::move(finished), std::move(ready));
    }
    void stop() override { preview_.stop(); }

private:
    devices::Preview3 preview_;
};

// Keeps the playhead within 0 … length. A start at the very end is allowed here; remaining() is
// then 0 and blocked() refuses the take.
double clampedStart(const Opus& score, double at) {
    double value = at > 0 ? at : 0;  // NaN too
    return std::min(value, score.length());
}

// An id the score does not hold falls back to the first part. With no parts the id is returned as
// it came, and track() copes with that.
Uuid focused(const Opus& score, const Uuid& given) {
    const auto& parts = *score.parts;
    if (std::any_of(parts.begin(), parts.end(), [&](const Part3& p) { return p.id == given; })) return given;
    return parts.empty() ? given : parts.front().id;
}

// Page 1 for a voice part, page 0 for other instruments and for an id that is not in the score.
int openingPage(const Opus& score, const Uuid& given) {
    for (const Part3& part : *score.parts)
        if (part.id == given) return part.instrument == CapturePanel3::voice ? 1 : 0;
    return 0;
}

std::string integer(std::int64_t n) { return std::to_string(n); }

// The timing service counts only together with sessions; without sessions the recorder is built
// with its defaults and timing is ignored.
std::unique_ptr<devices::Recorder3> makeRecorder(const CaptureServices3& services) {
    if (services.sessions) return std::make_unique<devices::Recorder3>(services.sessions, services.timing);
    return std::make_unique<devices::Recorder3>();
}

// Each service falls back by itself, so a caller may replace the MIDI system and keep the real
// clock, or the reverse.
std::unique_ptr<devices::Keyboard3> makeKeyboard(const CaptureServices3& services) {
    return std::make_unique<devices::Keyboard3>(services.midi ? services.midi : platform::systemMIDI(),
                                                services.clock ? services.clock : devices::systemKeyboardClock());
}

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CapturePanel3::CapturePanel3(Opus score, Uuid selected, double at, std::string output, Commit commit,
                             CaptureServices3 services, QObject* parent)
    : QObject(parent),
      draft_(std::move(score)),
      commit_(std::move(commit)),
      output_(std::move(output)),
      keyboard_(makeKeyboard(services)),
      recorder_(makeRecorder(services)),
      makeAudition_(services.audition ? services.audition
                                      : [] { return std::shared_ptr<Audition3>(std::make_shared<PreviewAudition>()); }) {
    selected_ = focused(draft_, selected);
    at_ = clampedStart(draft_, at);
    page_ = openingPage(draft_, selected);

    // These signals carry no detail for the panel: each one just makes the view read everything
    // again. portsChanged is wired apart because a vanished port must also clear source_.
    for (auto signal : {&devices::Keyboard3::connectedChanged, &devices::Keyboard3::connectingChanged,
                        &devices::Keyboard3::runningChanged, &devices::Keyboard3::labelChanged,
                        &devices::Keyboard3::scanIssueChanged, &devices::Keyboard3::countChanged,
                        &devices::Keyboard3::pedalChanged, &devices::Keyboard3::elapsedChanged,
                        &devices::Keyboard3::monitorChanged})
        connect(keyboard_.get(), signal, this, &CapturePanel3::emitChanged);
    connect(keyboard_.get(), &devices::Keyboard3::portsChanged, this, &CapturePanel3::portsListed);
    for (auto signal : {&devices::Recorder3::inputsChanged, &devices::Recorder3::statusChanged,
                        &devices::Recorder3::busyChanged, &devices::Recorder3::recordingChanged,
                        &devices::Recorder3::elapsedChanged, &devices::Recorder3::levelsChanged,
                        &devices::Recorder3::peaksChanged, &devices::Recorder3::meterChannelsChanged})
        connect(recorder_.get(), signal, this, &CapturePanel3::emitChanged);
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this,
            &CapturePanel3::emitChanged);
}

// The commit callback may outlive the desk, hence the QPointer. It turns an exception into the
// desk's error text instead of letting it out, so add() has to find out for itself whether the
// commit took effect.
CapturePanel3::CapturePanel3(desk::Desk3& desk, CaptureServices3 services, QObject* parent)
    : CapturePanel3(desk.session().current().score, desk.session().current().focus, desk.session().current().at,
                    desk.device(),
                    [desk = QPointer<desk::Desk3>(&desk)](Opus score) {
                        if (!desk) return;
                        try {
                            desk->commit(document::ProjectSession3::Edit::score(std::move(score),
                                                                                document::StudioAction3::recording));
                        } catch (const std::exception& error) {
                            desk->setError(describeFailure(error, Lang::english()));
                        }
                    },
                    std::move(services), parent) {
    desk_ = &desk;
    // The snapshot add() compares with the desk's current state before it commits.
    opened_ = desk.session().current();
    phraseSelection_ = phrase::PhraseSelection3(desk);
}

// Calls preview_->stop() directly, because stopPreview() would also announce a change from an
// object that is going away.
CapturePanel3::~CapturePanel3() {
    // The recorders call back into this object; end their work while it is whole.
    if (preview_) preview_->stop();
    keyboard_->shutdown();
    recorder_->stop({});
}

// ---- Stored state and its change handlers ----

void CapturePanel3::setSelected(const Uuid& id) {
    // The early return matters: choosing the same track again must not cut a live connection. A
    // different track must, since connectMidi() hands the keyboard the track as it was when
    // connecting.
    if (selected_ == id) return;
    selected_ = id;
    keyboard_->disconnect();
    emitChanged();
}

void CapturePanel3::setPage(int page) {
    if (page < 0 || page > 2 || page == page_) return;
    // Page 2 can be refused even though it is in range. The current page, its connection and its
    // problem text are then left alone.
    if (page == 2 && !phraseOffered()) return;
    page_ = page;
    stopPreview();
    keyboard_->disconnect();
    problem_.clear();
    emitChanged();
}

// The range check comes before the cast, so a number from the view that matches no Source never
// reaches setup_.
void CapturePanel3::setSetupValue(int value) {
    if (value < 0 || value > 2) return;
    setSetup(static_cast<Source>(value));
}

void CapturePanel3::setSetup(Source setup) {
    if (setup == setup_) return;
    setup_ = setup;
    stopPreview();
    stereo_ = false;
    // Keeps just the lowest chosen channel, as the new setup may not take several: {2, 5} becomes
    // {2}, and an empty set becomes {0}.
    channels_ = channels_.empty() ? std::set<int>{0} : std::set<int>{*channels_.begin()};
    through_ = false;
    monitor_ = false;
    problem_.clear();
    emitChanged();
}

// Channel numbers belong to a device, so the choice goes back to channel 0, mono, with monitoring
// off. through_ is kept, unlike in setSetup().
void CapturePanel3::setInput(std::string input) {
    if (input == input_) return;
    input_ = std::move(input);
    stopPreview();
    monitor_ = false;
    stereo_ = false;
    channels_ = {0};
    problem_.clear();
    emitChanged();
}

void CapturePanel3::setSource(std::uint32_t source) {
    if (source == source_) return;
    source_ = source;
    // Connecting counts as active too, so an attempt still under way to the old port is dropped as
    // well.
    if (midiActive()) keyboard_->disconnect();
    emitChanged();
}

void CapturePanel3::setMidiChannel(int channel) {
    // Clamped before the comparison, so 20 while the channel is already 16 is no change and leaves
    // the keyboard connected.
    channel = std::clamp(channel, 0, 16);
    if (channel == midiChannel_) return;
    midiChannel_ = channel;
    keyboard_->disconnect();
    emitChanged();
}

// If the chosen port has gone from the new list, source_ returns to 0, which connectMidi() treats
// as no port. setSource() also drops the connection to it.
void CapturePanel3::portsListed() {
    const auto& ports = keyboard_->ports();
    if (source_ != 0 &&
        std::none_of(ports.begin(), ports.end(), [&](const platform::Port3& p) { return p.id == source_; }))
        setSource(0);
    emitChanged();
}

void CapturePanel3::setChannels(std::set<int> channels) {
    if (channels == channels_) return;
    channels_ = std::move(channels);
    emitChanged();
}

// Turning stereo on picks the pair that holds the lowest chosen channel: with pairs 0–1 and 2–3,
// channel 3 gives {2, 3}. If no pair holds it, {0, 1} stands. Turning it off keeps the lowest
// channel.
void CapturePanel3::setStereo(bool on) {
    if (on == stereo_) return;
    stereo_ = on;
    const int first = channels_.empty() ? 0 : *channels_.begin();
    if (on) {
        std::set<int> pair{0, 1};
        for (const auto& p : AudioPort3::stereoPairs(inputCount()))
            if (p[0] == first || p[1] == first) {
                pair = {p[0], p[1]};
                break;
            }
        channels_ = pair;
    } else {
        // The inner max keeps the upper bound at 0 when the device has no inputs; std::clamp must
        // not get an upper bound below its lower one.
        channels_ = {std::clamp(first, 0, std::max(inputCount() - 1, 0))};
    }
    emitChanged();
}

void CapturePanel3::setMonitor(bool on) {
    if (on == monitor_) return;
    monitor_ = on;
    emitChanged();
}

void CapturePanel3::setThrough(bool on) {
    if (on == through_) return;
    through_ = on;
    emitChanged();
}

void CapturePanel3::setRouting(bool on) {
    if (on == routing_) return;
    routing_ = on;
    emitChanged();
}

void CapturePanel3::setLeave(bool on) {
    if (on == leave_) return;
    leave_ = on;
    emitChanged();
}

// Emits for itself, and just when the text differs. Methods that end in emitChanged() clear
// problem_ directly instead, to announce once.
void CapturePanel3::setProblem(std::string text) {
    if (text == problem_) return;
    problem_ = std::move(text);
    emitChanged();
}

// ---- Derived values ----

const Part3& CapturePanel3::track() const {
    // Falls back to the first part, then to a static empty part, so callers always get a valid
    // reference. It may point into draft_.parts, so do not hold it across an assignment to that
    // field.
    const auto& parts = *draft_.parts;
    for (const Part3& part : parts)
        if (part.id == selected_) return part;
    static const Part3 none;
    return parts.empty() ? none : parts.front();
}

// Walks the cues from the back and takes the first one at or before the playhead, which relies on
// their being sorted by beat. With cues at beats 0, 8 and 16 and the playhead at 10, the cue at 8
// wins. Before the first cue the part's own rig applies.
GuitarRig CapturePanel3::rig() const {
    const Part3& part = track();
    const auto& cues = *part.rigCues;
    for (auto cue = cues.rbegin(); cue != cues.rend(); ++cue)
        if (cue->beat <= at_) return cue->rig;
    return part.rig;
}

// Seconds from the playhead to the end of the last bar, while at_ itself is in beats. The two ends
// are handled without asking the clock, so it converts just positions inside the score.
double CapturePanel3::remaining() const {
    const document::BeatClock3 clock(draft_.bars);
    const double end = clock.times().empty() ? 0 : clock.times().back();
    double start = 0;
    if (at_ >= draft_.length())
        start = end;
    else if (at_ > 0)
        start = clock.seconds(at_);
    return end - start;
}

// True while a MIDI take runs or the recorder is busy. audition() and canDismiss() both refuse in
// that state.
bool CapturePanel3::engaged() const { return keyboard_->running() || recorder_->busy(); }

bool CapturePanel3::midiActive() const { return keyboard_->connected() || keyboard_->connecting(); }

// An empty input_ stands for whichever port is the default now; otherwise the id must match
// exactly. Nothing is returned before a scan has found inputs or when the chosen device is gone.
std::optional<AudioPort3> CapturePanel3::device() const {
    for (const AudioPort3& port : recorder_->inputs())
        if (input_.empty() ? port.isDefault : port.id == input_) return port;
    return std::nullopt;
}

// Without a device, the system default counts as one channel so that the panel can still offer IN
// 1, while a named device that is missing counts as none.
int CapturePanel3::inputCount() const {
    if (auto found = device()) return found->channels;
    return input_.empty() ? 1 : 0;
}

// channels_ is a set, so the plan lists its channels in ascending order without duplicates.
// finishAudio() pairs file i with channel i of this list.
AudioTakePlan3 CapturePanel3::plan() const {
    return AudioTakePlan3{setup_, std::vector<int>(channels_.begin(), channels_.end()), stereo_};
}

// Worked out from the audio already in draft_, and held at 0 if the score is over the limit.
std::int64_t CapturePanel3::available() const {
    return std::max<std::int64_t>(document::embeddedAudioLimit - document::embeddedAudio(draft_), 0);
}

// Gives the first reason that applies, or nothing when a take may start. A stereo take adds one
// track, a mono take one per channel.
std::optional<std::string> CapturePanel3::blocked() const {
    if (remaining() <= 0) return tr2("请将播放头移到工程结束之前。", "Move the playhead before the project end.");
    const AudioTakePlan3 p = plan();
    const std::size_t adds = p.stereo ? 1 : p.channels.size();
    // Refuses more than 96 tracks in total: 95 parts and one new track pass, 95 and two do not.
    if (draft_.parts->size() + adds >= maxTracks + 1)
        return tr2("工程最多 96 轨，请减少录制轨数。", "This take would exceed the 96-track limit.");
    // Asks for at least 66 bytes for each chosen channel, so two channels need 132.
    if (available() < 66 * static_cast<std::int64_t>(channels_.size()))
        return tr2("工程音频空间不足。", "The project has insufficient audio space.");
    const int count = inputCount();
    // A count of 0 passes here without a reason; mayRecordAudio() and recordAudio() therefore test
    // the plan against the count once more.
    if (count >= 1 && !p.supports(count)) return tr2("请选择可用的输入通道。", "Choose an available input channel.");
    return std::nullopt;
}

// The number runs over takes of every source, so a guitar take after "Mic 1" is "Guitar 2".
std::string CapturePanel3::takeName() const {
    const std::string n = integer(static_cast<std::int64_t>(takes_.size()) + 1);
    switch (setup_) {
    case Source::mic: return tr2("麦克风 ", "Mic ") + n;
    case Source::guitar: return tr2("吉他 ", "Guitar ") + n;
    case Source::multiple: break;
    }
    return "Take " + n;
}

// ---- Frame ----

void CapturePanel3::appear() {
    keyboard_->outputUID = output_;
    keyboard_->scan();
    recorder_->scan();
}

void CapturePanel3::disappear() {
    stopPreview();
    keyboard_->shutdown();
    recorder_->stop({});
}

// Phase 0 looks for MIDI ports again and phase 2 ends playback, connection and recording; phase 1
// is merely stored. Repeated or out-of-range values do nothing.
void CapturePanel3::setPhase(int phase) {
    if (phase == phase_ || phase < 0 || phase > 2) return;
    phase_ = phase;
    if (phase == 0) {
        keyboard_->scan();
    } else if (phase == 2) {
        stopPreview();
        keyboard_->disconnect();
        recorder_->stop({});
    }
}

void CapturePanel3::setPhraseBusy(bool busy) {
    if (phraseBusy_ == busy) return;
    phraseBusy_ = busy;
    emit changedState();
}

// Built on the first call and then reused. It is a child of this panel, so Qt deletes it along
// with the panel. There is none without a desk.
QObject* CapturePanel3::phrase() {
    if (!desk_ || !phraseSelection_) return nullptr;
    if (!phrase_) {
        auto* panel = new phrase::PhrasePanel3(*desk_, *phraseSelection_, {}, this);
        connect(panel, &phrase::PhrasePanel3::busyChanged, this, [this, panel] { setPhraseBusy(panel->busy()); });
        connect(panel, &phrase::PhrasePanel3::dismissRequested, this, &CapturePanel3::dismissRequested);
        phrase_ = panel;
    }
    return phrase_;
}

// Unsaved takes, a running device and a busy phrase panel each keep the panel open. The way out
// with changes is add() or discard().
bool CapturePanel3::canDismiss() const { return !engaged() && !changed_ && !phraseBusy_; }

bool CapturePanel3::requestDismiss() {
    if (!canDismiss()) return false;
    close();
    return true;
}

// Closes without asking canDismiss() and without calling commit_, so whatever was recorded in
// draft_ never reaches the project.
void CapturePanel3::discard() {
    leave_ = false;
    close();
}

void CapturePanel3::close() {
    // Closing twice is harmless: the latch lets this method emit dismissRequested once.
    if (closed_) return;
    closed_ = true;
    emitChanged();
    emit dismissRequested();
}

// ---- Take list ----

void CapturePanel3::use(int index) {
    // Mutes the parts of every take but the chosen one; with three takes, index 1 mutes takes 0
    // and 2. Parts that belong to no take keep their mute setting. The edit is made on a copy that
    // then replaces draft_.parts.
    stopPreview();
    active_ = index;
    auto parts = *draft_.parts;
    for (Part3& part : parts) {
        for (std::size_t t = 0; t < takes_.size(); ++t) {
            if (std::find(takes_[t].begin(), takes_[t].end(), part.id) == takes_[t].end()) continue;
            part.mute = static_cast<int>(t) != index;
            break;
        }
    }
    draft_.parts = std::move(parts);
    emitChanged();
}

void CapturePanel3::stopPreview() {
    // Does nothing, and emits nothing, when no audition is on, so setters can call it freely.
    // Resetting preview_ also makes late callbacks from the old player fail their check in
    // audition().
    if (!preview_ && !auditioned_) return;
    if (preview_) preview_->stop();
    preview_.reset();
    auditioned_.reset();
    emitChanged();
}

void CapturePanel3::audition(const Uuid& id, const Bytes& audio) {
    // Has to be read before stopPreview() clears auditioned_. A second press on the playing row
    // therefore stops it instead of starting it again.
    const bool same = auditioned_ == id;
    stopPreview();
    if (same || engaged()) return;
    problem_.clear();
    auto player = makeAudition_();
    // Set before run(), so that a callback arriving during that call already finds its player
    // current.
    preview_ = player;
    auditioned_ = id;
    emitChanged();
    QPointer<CapturePanel3> self(this);
    // Held weakly, since the player receives callbacks that capture this pointer; a strong one
    // could keep the player alive through its own callbacks.
    std::weak_ptr<Audition3> made = player;
    // True while the panel exists and still plays this very player. Callbacks of an audition that
    // was stopped or replaced are dropped, so they cannot stop the newer one or show its error.
    auto current = [self, made] { return self && !made.expired() && self->preview_ == made.lock(); };
    player->run(
        audio, 0, 1, 0.7f, output_,
        [self, current](bool ok) {
            if (!current()) return;
            self->stopPreview();
            if (!ok) self->setProblem(tr2("试听中断。", "Playback was interrupted."));
        },
        [self, current](std::optional<std::string> message) {
            // No message means there is nothing to report, and playback goes on.
            if (!current() || !message) return;
            self->stopPreview();
            self->setProblem(frame::label(*message, Lang::english()));
        });
}

// Counts rows just as takeRows() lists them, skipping parts without clips. If the second of three
// parts has none, row 1 is the third part. The two loops must change together.
void CapturePanel3::auditionRow(int row) {
    if (active_ < 0 || active_ >= static_cast<int>(takes_.size()) || row < 0) return;
    int n = 0;
    for (const Uuid& id : takes_[static_cast<std::size_t>(active_)]) {
        for (const Part3& part : *draft_.parts) {
            if (part.id != id || part.clips->empty()) continue;
            if (n++ == row) return audition(id, part.clips->front().audio);
        }
    }
}

std::string CapturePanel3::takeTitle(std::size_t index) const {
    // at() throws on an index outside takes_. The length comes from the first part of the take
    // found in the draft, which is enough because finishAudio() gives the clips of one take the
    // same duration.
    const auto& take = takes_.at(index);
    double length = 0;
    for (const Part3& part : *draft_.parts) {
        if (std::find(take.begin(), take.end(), part.id) == take.end()) continue;
        if (!part.clips->empty()) length = part.clips->front().duration;
        break;
    }
    return "Take " + integer(static_cast<std::int64_t>(index) + 1) + "   ·   " +
           integer(static_cast<std::int64_t>(take.size())) + tr2(" 轨   ", " tracks   ") +
           CaptureMeter3::fixed(length, 2) + " s";
}

// ---- MIDI page ----

void CapturePanel3::connectMidi() {
    // One button serves both ways: it disconnects when connected or still connecting. The track
    // and channel are passed now, which is why changing either one disconnects.
    if (midiActive()) {
        keyboard_->disconnect();
        return;
    }
    if (voiceFocused() || source_ == 0) return;
    keyboard_->connect(source_, track(), midiChannel_);
}

void CapturePanel3::allNotesOff() { keyboard_->panic(); }

// Stays true while recording even with no time left, because the same control stops the take.
bool CapturePanel3::mayRecordMidi() const {
    return keyboard_->running() || (keyboard_->connected() && remaining() > 0);
}

void CapturePanel3::recordMidi() {
    // A second call stops the running take; its notes come back through the callback given to
    // begin().
    if (keyboard_->running()) {
        keyboard_->stop();
        return;
    }
    setProblem({});
    const std::int64_t total = draft_.noteCount();
    // With this check passed, begin() is given room for at least one note. The allowance is what
    // is left after the notes of the whole draft, not of this track alone.
    if (total >= noteLimit) {
        setProblem(tr2("已达工程音符上限", "Project note limit reached"));
        return;
    }
    // The guarded pointer lets the callback arrive after the panel is gone.
    QPointer<CapturePanel3> self(this);
    keyboard_->begin(document::BeatClock3(draft_.bars), at_, noteLimit - total, [self](Part3 recorded) {
        if (self) self->finishMidi(recorded);
    });
}

// Replaces the whole part with the same id. If the part is gone or came back unchanged, changed_
// is not set, so an empty take does not keep the panel from closing.
void CapturePanel3::finishMidi(const Part3& recorded) {
    auto parts = *draft_.parts;
    auto found = std::find_if(parts.begin(), parts.end(), [&](const Part3& p) { return p.id == recorded.id; });
    if (found == parts.end() || *found == recorded) return;
    *found = recorded;
    draft_.parts = std::move(parts);
    changed_ = true;
    emitChanged();
}

// ---- Audio page ----

bool CapturePanel3::mayRecordAudio() const {
    // A busy recorder always passes, so the take can be stopped. Otherwise the plan is checked
    // against the real input count, which blocked() skips when it is 0.
    return recorder_->busy() || (!blocked() && plan().supports(inputCount()));
}

void CapturePanel3::refreshInputs() {
    stopPreview();
    recorder_->scan();
}

void CapturePanel3::pickChannel(int channel) {
    if (channel < 0) return;
    setChannels(devices::selecting(setup_, channel, channels_));
}

void CapturePanel3::openRouting() {
    // Refused while the draft holds unsaved changes, and without a desk.
    if (!desk_ || changed_) return;
    stopPreview();
    setRouting(true);
}

void CapturePanel3::recordAudio() {
    if (recorder_->busy()) {
        recorder_->stop({});
        return;
    }
    if (blocked()) return;
    // Plan, name and rig are fixed here and travel with the callback, so finishAudio() describes
    // the take as it was started even if the panel's settings change meanwhile.
    const AudioTakePlan3 taken = plan();
    if (!taken.supports(inputCount())) return;
    stopPreview();
    std::optional<GuitarRig> captured;
    // The rig in force at the playhead is kept with the take when playing through it; otherwise
    // the new tracks get a default rig.
    if (through_) captured = rig();
    const std::string name = takeName();
    setProblem({});
    // With the system default chosen, input_ is empty, so the actual id of the default port is
    // passed when one is known.
    const auto resolved = device();
    QPointer<CapturePanel3> self(this);
    recorder_->begin(resolved ? resolved->id : input_, taken.channels, remaining(), available(), monitor_, captured,
                     taken.stereo, output_, [self, taken, name, captured](std::vector<Bytes> files, double seconds) {
                         if (self) self->finishAudio(taken, name, captured, std::move(files), seconds);
                     });
}

// Checks the whole result before touching draft_, so a bad take leaves the draft as it was and
// just shows badTake.
void CapturePanel3::finishAudio(const AudioTakePlan3& taken, const std::string& name,
                                const std::optional<GuitarRig>& captured, std::vector<Bytes> files, double seconds) {
    const std::size_t adds = taken.stereo ? 1 : taken.channels.size();
    const document::BeatClock3 clock(draft_.bars);
    const double end = clock.times().empty() ? 0 : clock.times().back();
    // The channel count was tested before recording; the huge number here leaves the plan's own
    // consistency to be checked. One file per new track is required, none of them empty, and the
    // track limit is tested again against the draft as it is now.
    const bool fits = taken.supports(std::numeric_limits<std::int64_t>::max()) && files.size() == adds &&
                      std::none_of(files.begin(), files.end(), [](const Bytes& f) { return f.empty(); }) &&
                      draft_.parts->size() + adds <= static_cast<std::size_t>(maxTracks) && at_ >= 0 &&
                      at_ < draft_.length() && std::isfinite(seconds) && seconds > 0;
    // Cuts the clip at the project's end: a take of 12.5 s with 10 s left gets a duration of 10. A
    // NaN or zero result fails the next test.
    const double duration = fits ? std::min(end - clock.seconds(at_), seconds) : 0;
    if (!fits || !(duration > 0)) {
        setProblem(frame::displayStatus(badTake, Lang::english()));
        return;
    }
    const auto& existing = *draft_.parts;
    // If a track is soloed, the new ones are soloed too, so that the existing solo does not
    // silence the take.
    const bool soloed = std::any_of(existing.begin(), existing.end(), [](const Part3& p) { return p.solo; });

    auto parts = existing;
    std::vector<Uuid> ids;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Channels count from 0 and names from 1: channel 2 is "IN 3", or "IN 3–4" in stereo,
        // where the single file is named after the pair's first channel.
        const int c = taken.channels[i];
        Part3 part;
        part.id = Uuid::make();
        part.name = name + " · IN " + integer(c + 1);
        if (taken.stereo) part.name += "–" + integer(c + 2);
        part.instrument = voice;
        part.sendA = taken.source == Source::multiple ? 0.22 : 0;
        part.solo = soloed;
        part.rig = captured.value_or(GuitarRig{});
        Clip3 clip;
        clip.id = Uuid::make();
        clip.name = part.name;
        clip.audio = std::move(files[i]);
        // The start is in beats, the duration in seconds.
        clip.start = at_;
        clip.duration = duration;
        clip.fadeIn = 0.005;
        clip.fadeOut = 0.02;
        part.clips = std::vector<Clip3>{std::move(clip)};
        // The id is noted before the part is moved away.
        ids.push_back(part.id);
        parts.push_back(std::move(part));
    }
    // The parts and the take must both be stored before use(), which looks up the take's ids in
    // draft_.parts. It makes the new take active and mutes the earlier ones.
    draft_.parts = std::move(parts);
    takes_.push_back(std::move(ids));
    use(static_cast<int>(takes_.size()) - 1);
    changed_ = true;
    emitChanged();
}

// ---- Foot row ----

void CapturePanel3::cancel() {
    // With changes in the draft this raises leave_ instead of closing, and discard() then
    // completes the exit.
    stopPreview();
    if (changed_)
        setLeave(true);
    else
        close();
}

void CapturePanel3::add() {
    if (desk_ && opened_) {
        const auto& now = desk_->session().current();
        // The draft grew from the score as it was on opening, so committing it over a newer one
        // would undo the edits made since. A moved focus, playhead or loop refuses as well.
        if (now.score != opened_->score || now.focus != opened_->focus || now.at != opened_->at ||
            now.loop != opened_->loop) {
            setProblem(tr2("工程或选段已变，请重新打开录音室。", "Project or selection changed. Reopen Recording."));
            return;
        }
    }
    stopPreview();
    Opus checked;
    try {
        // checked() may throw. The panel then stays open with its draft and takes intact, and
        // nothing is committed.
        checked = draft_.checked();
    } catch (const std::exception& error) {
        setProblem(frame::displayStatus(describeFailure(error, false), Lang::english()));
        return;
    }
    commit_(checked);
    if (desk_) {
        // The desk's commit callback does not throw on failure, so the desk's score is compared
        // with the draft. If they differ, the desk's error is shown and the panel stays open.
        if (desk_->session().current().score != draft_) {
            setProblem(frame::displayStatus(desk_->error(), Lang::english()));
            return;
        }
        if (active_ >= 0 && active_ < static_cast<int>(takes_.size()) &&
            !takes_[static_cast<std::size_t>(active_)].empty()) {
            // Moves the focus to the first track of the active take, so the user lands on what was
            // just recorded.
            desk_->setFocus(takes_[static_cast<std::size_t>(active_)].front());
            desk_->setTab(4);
            desk_->setHint(tr2("已添加录音。在波形中选择「转谱」可提取旋律。",
                               "Take added. Choose Transcribe in Audio to extract a melody."));
        }
    }
    close();
}

// ---- View texts ----

bool CapturePanel3::english() const { return Lang::english(); }

QList<int> CapturePanel3::channelList() const { return QList<int>(channels_.begin(), channels_.end()); }

QString CapturePanel3::blockedText() const {
    auto text = blocked();
    return text ? q(*text) : QString();
}

// Finds the last bar that begins at or before the playhead and counts bars and beats from 1. With
// bars starting at beats 0, 4 and 8, a playhead at 9.5 reads bar 3, beat 2.50.
QString CapturePanel3::startLine() const {
    const document::BeatClock3 clock(draft_.bars);
    const auto& beats = clock.beats();
    std::size_t bar = 0;
    while (bar + 1 < draft_.bars->size() && beats[bar + 1] <= at_) ++bar;
    const double start = beats.empty() ? 0 : beats[std::min(bar, beats.size() - 1)];
    const std::string number = integer(static_cast<std::int64_t>(bar) + 1);
    const std::string beat = CaptureMeter3::fixed(at_ - start + 1, 2);
    const std::string seconds = CaptureMeter3::fixed(remaining(), 1);
    return q(english() ? "Bar " + number + "  ·  Beat " + beat + "  ·  " + seconds + " s available"
                       : "从第 " + number + " 小节  ·  第 " + beat + " 拍开始  ·  可录 " + seconds + " 秒");
}

QStringList CapturePanel3::trackNames() const {
    QStringList names;
    for (const Part3& part : *draft_.parts) names << q(frame::label(part.name, english()));
    return names;
}

int CapturePanel3::trackIndex() const {
    const auto& parts = *draft_.parts;
    // Compares with track() rather than selected_, so the index shown follows the same fallback to
    // the first part.
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].id == track().id) return static_cast<int>(i);
    return 0;
}

void CapturePanel3::setTrackIndex(int index) {
    const auto& parts = *draft_.parts;
    // Ignores indexes outside the list, such as the -1 Qt uses for no selection.
    if (index < 0 || index >= static_cast<int>(parts.size())) return;
    setSelected(parts[static_cast<std::size_t>(index)].id);
}

QVariantList CapturePanel3::takeButtons() const {
    QVariantList list;
    for (std::size_t i = 0; i < takes_.size(); ++i)
        list << QVariantMap{{"title", q(takeTitle(i))}, {"on", static_cast<int>(i) == active_}};
    return list;
}

QVariantList CapturePanel3::takeRows() const {
    QVariantList list;
    // Rows exist on the audio page and for a valid active take; before the first take the list is
    // empty.
    if (page_ != 1 || active_ < 0 || active_ >= static_cast<int>(takes_.size())) return list;
    for (const Uuid& id : takes_[static_cast<std::size_t>(active_)]) {
        for (const Part3& part : *draft_.parts) {
            if (part.id != id || part.clips->empty()) continue;
            list << QVariantMap{{"name", q(part.name)}, {"playing", auditioned_ == id}};
        }
    }
    return list;
}

QVariantList CapturePanel3::inputChoices() const {
    QVariantList list;
    list << QVariantMap{{"id", QString()}, {"title", q(tr2("系统默认", "System default"))}};
    const auto inputs = recorder_->inputs();
    // A chosen device that is no longer present keeps an entry of its own, so the selection stays
    // visible and is not silently replaced by the default.
    if (!input_.empty() &&
        std::none_of(inputs.begin(), inputs.end(), [&](const AudioPort3& p) { return p.id == input_; }))
        list << QVariantMap{{"id", q(input_)}, {"title", q(tr2("设备未连接", "Device offline"))}};
    for (const AudioPort3& port : inputs) list << QVariantMap{{"id", q(port.id)}, {"title", q(port.description())}};
    return list;
}

QString CapturePanel3::deviceLine() const {
    // Names the device behind "System default"; for a device chosen by id the line stays empty.
    if (!input_.empty()) return {};
    auto found = device();
    return found ? q(found->description()) : QString();
}

QVariantList CapturePanel3::channelButtons() const {
    QVariantList list;
    const int count = inputCount();
    // In stereo each button stands for a pair and reports the pair's first channel. It is on just
    // when the chosen set is exactly that pair.
    if (stereo_) {
        for (const auto& p : AudioPort3::stereoPairs(count))
            list << QVariantMap{{"title", q("IN " + integer(p[0] + 1) + "–" + integer(p[1] + 1))},
                                {"channel", p[0]},
                                {"on", channels_ == std::set<int>{p[0], p[1]}}};
    } else {
        for (int c = 0; c < count; ++c)
            list << QVariantMap{{"title", q("IN " + integer(c + 1))}, {"channel", c}, {"on", channels_.contains(c)}};
    }
    return list;
}

QString CapturePanel3::channelLabels() const {
    auto found = device();
    if (!found) return {};
    std::string joined;
    for (int c : channels_) {
        // Channels beyond the device's label list, or with an empty label, are left out, so the
        // text can be shorter than the selection.
        if (c < 0 || c >= static_cast<int>(found->labels.size()) || found->labels[static_cast<std::size_t>(c)].empty())
            continue;
        if (!joined.empty()) joined += "  /  ";
        joined += "IN " + integer(c + 1) + " · " + found->labels[static_cast<std::size_t>(c)];
    }
    return q(joined);
}

// Looks at the labels of the chosen channels alone, so a loopback input that is not selected does
// not count.
bool CapturePanel3::loopback() const {
    return text::fold(channelLabels().toStdString()).find("loopback") != std::string::npos;
}

QString CapturePanel3::recorderStatus() const {
    return q(frame::displayStatus(recorder_->status().toStdString(), english()));
}

QVariantList CapturePanel3::meterRows() const {
    QVariantList list;
    const auto levels = recorder_->levels();
    const auto peaks = recorder_->peaks();
    const auto meters = recorder_->meterChannels();
    for (qsizetype i = 0; i < levels.size(); ++i) {
        // The three lists may differ in length. Levels decide the number of rows, a missing
        // channel number falls back to the position, and a row without a peak has no peak keys.
        const int channel = i < meters.size() ? meters[i] : static_cast<int>(i);
        QVariantMap row{{"title", q("IN " + integer(channel + 1))},
                        {"bar", CaptureMeter3::bar(levels[i])},
                        {"hot", CaptureMeter3::barHot(levels[i])}};
        if (i < peaks.size()) {
            row["peak"] = q(CaptureMeter3::peakText(peaks[i]));
            row["peakHot"] = CaptureMeter3::peakHot(peaks[i]);
        }
        list << row;
    }
    return list;
}

QString CapturePanel3::meterWarning() const {
    const auto peaks = recorder_->peaks();
    auto text = CaptureMeter3::warning(std::vector<float>(peaks.begin(), peaks.end()), recorder_->elapsed(), english());
    return text ? q(*text) : QString();
}

QString CapturePanel3::meterLine() const {
    // available() depends on draft_, so the space shown does not shrink during a take; it drops
    // once finishAudio() has added the files.
    return q(CaptureMeter3::timeLine(recorder_->elapsed(), static_cast<double>(available()), english()));
}

QVariantList CapturePanel3::midiPorts() const {
    QVariantList list;
    for (const platform::Port3& port : keyboard_->ports())
        list << QVariantMap{{"id", static_cast<int>(port.id)}, {"title", q(port.name)}};
    return list;
}

QString CapturePanel3::midiStatus() const {
    // A scan problem takes precedence over the connection label.
    if (const auto& issue = keyboard_->scanIssue()) return q(frame::displayStatus(*issue, english()));
    return q(frame::displayStatus(keyboard_->label(), english()));
}

QString CapturePanel3::midiReadout() const {
    // Padded to six characters so the readout keeps its width up to 999.99 s: 7.5 reads "007.50".
    const std::string seconds = CaptureMeter3::fixed(keyboard_->elapsed(), 2, 6);
    const std::string n = integer(keyboard_->count());
    return q(english() ? seconds + " s   ·   " + n + " notes" : seconds + " s   ·   " + n + " 个音符");
}

}  // namespace quillmar::recording
