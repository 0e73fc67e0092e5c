/*
 * Turns a chosen phrase, direction and request into candidate takes through an idea session, then
 * keeps the selected take in the project or exports it as WAV. Each run builds a fresh checked
 * selection from the score as it stands, and an exception on the way becomes the session's status
 * text. A local agent can deliver one idea while an invitation stands; the idea, the timer, a
 * score change or revoke() ends it. A new score revision drops the ideas and loads a new phrase.
 * The desk may be destroyed first, so desk_ is tested before use, directly or through selection().
 */
#include "ideadesk/IdeaDesk3.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "automation/LiveControl.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "core/Failure.h"
#include "engine/Bounce3.h"
#include "frame/Language.h"
#include "ideas/ArrangementPlugin3.h"
#include "ideas/Audition3.h"
#include "ideas/PhrasePlanner3.h"
#include "platform/media/Media.h"
#include "platform/model/LanguageModel3.h"
#include "stage/Studio.h"

namespace quillmar::ideadesk {

namespace {

// Parts with this instrument number are listed as locked and cannot be toggled into the phrase.
// IdeaDeskRules3.cpp has its own copy for the initial selection, and the two must stay equal.
constexpr std::int64_t audioInstrument = 4;

// Exception texts pass through the same frame::label as track names before they reach the status
// line or a property.
std::string shown(const std::exception& e) { return frame::label(e.what()); }

// A take's audition file (rendered at the render rate) written again at the session's rate by the
// project's WAV writer, as every other export of the session is.
Bytes atRate(const Bytes& wav, int rate) {
    // At the render rate the bytes are returned untouched, with no decoding and no second
    // encoding.
    if (rate == engine::Bounce3::renderRate) return wav;
    auto reader = platform::media().open(wav.span());
    const platform::AudioInfo& info = reader->info();
    // The callback below reads planes[0] and planes[1], and the Bounce3 it fills is given no rate
    // of its own, so only stereo at the render rate may pass this point.
    if (info.channels != 2 || info.rate != engine::Bounce3::renderRate) throw Failure::invalid();
    engine::Bounce3 take;
    platform::stream(*reader, {}, [&take](std::span<const float* const> planes, std::size_t frames) {
        take.left.insert(take.left.end(), planes[0], planes[0] + frames);
        take.right.insert(take.right.end(), planes[1], planes[1] + frames);
    });
    // The resampling happens here: the collected samples are at the render rate and the writer is
    // asked for the session's rate.
    return take.wav(rate, 24);
}

}  // namespace

// The last seen score revision and idea id are stored before the signals are connected. Otherwise
// the first sessionChanged, even a mere cursor move, would look like a new score and reset
// everything.
IdeaDesk3::IdeaDesk3(stage::Studio& studio, desk::Desk3& desk, std::shared_ptr<platform::LanguageModel3> model,
                     std::unique_ptr<ideas::IdeaSession3> session, QObject* parent)
    : QObject(parent), studio_(studio), desk_(&desk),
      session_(session ? std::move(session) : std::make_unique<ideas::IdeaSession3>()) {
    // The system's model may be null as well, so the pointer is tested again before it is asked.
    // Availability is read once here and stays fixed for the life of the object, as the CONSTANT
    // property promises.
    if (!model) model = platform::systemModel();
    modelAvailable_ = model && model->available();
    lastScore_ = desk.scoreRevisionText().toStdString();
    // An idea already lying on the desk counts as seen, so it is not mistaken for the answer to a
    // later invitation.
    if (desk.incomingIdea()) lastIdea_ = desk.incomingIdea()->id;
    // Focus and cursor writes share the signal: only a new score revision resets.
    connect(&desk, &desk::Desk3::sessionChanged, this, [this] {
        // The desk is a guarded pointer that becomes null when the desk is destroyed.
        if (!desk_) return;
        const std::string now = desk_->scoreRevisionText().toStdString();
        if (now != lastScore_) {
            lastScore_ = now;
            scoreMoved();
        }
        emit changed();
    });
    // The desk's and the session's signals all end in `changed`, which most properties use as
    // their notifier, so QML reads derived values such as scopeIssue again.
    connect(&desk, &desk::Desk3::incomingIdeaChanged, this, &IdeaDesk3::received);
    connect(session_.get(), &ideas::IdeaSession3::ideasChanged, this, &IdeaDesk3::changed);
    connect(session_.get(), &ideas::IdeaSession3::busyChanged, this, &IdeaDesk3::changed);
    connect(session_.get(), &ideas::IdeaSession3::auditionChanged, this, &IdeaDesk3::changed);
    connect(&studio, &stage::Studio::agentEnabledChanged, this, &IdeaDesk3::changed);
    loadSelection();
}

// An invitation still open must not outlive this object: revoke() stops the live control and
// closes the timer's descriptor.
IdeaDesk3::~IdeaDesk3() { revoke(); }

// Never below 1, even without a desk or with an empty score. setFirst clamps to 0 through total()
// - 1, and std::clamp needs a lower bound that is not above the upper one.
int IdeaDesk3::total() const {
    return desk_ ? std::max<int>(1, static_cast<int>(desk_->session().current().score.bars->size())) : 1;
}

// Moving the start can shorten the phrase: with 53 bars and a count of 8, a start of 50 leaves 3
// bars. Moving back does not restore the old count.
void IdeaDesk3::setFirst(int first) {
    first = std::clamp(first, 0, total() - 1);
    const auto count = BarsPicker3::clamp(total(), first, phrase_.count);
    if (first == phrase_.first && count == phrase_.count) return;
    phrase_.first = first;
    phrase_.count = count;
    edited();
}

// Unlike setFirst, this never moves the start; a count reaching past the last bar is cut to
// most().
void IdeaDesk3::setCount(int count) {
    count = std::clamp(count, 1, most());
    if (count == phrase_.count) return;
    phrase_.count = count;
    edited();
}

int IdeaDesk3::most() const { return static_cast<int>(BarsPicker3::most(total(), phrase_.first)); }

// The number is an index into Idea3::all, and the test against raw() relies on each idea's raw
// value being its index there. Out-of-range numbers are ignored.
void IdeaDesk3::setMethod(int method) {
    if (method < 0 || method >= static_cast<int>(ideas::Idea3::all.size()) || method == method_.raw()) return;
    method_ = ideas::Idea3::all[static_cast<std::size_t>(method)];
    edited();
}

void IdeaDesk3::setModel(bool on) {
    // Without an available model there is no switch to turn on.
    on = on && modelAvailable_;
    if (on == model_) return;
    model_ = on;
    edited();
}

void IdeaDesk3::setPrompt(const QString& prompt) {
    std::string text = prompt.toStdString();
    if (text == prompt_) return;
    prompt_ = std::move(text);
    edited();
}

void IdeaDesk3::edited() {
    // A new choice only clears the last message; ideas already made stay until the score changes.
    if (session_->ideas().empty()) session_->setStatus("");
    emit changed();
}

// Audio tracks stay in the list so that the user sees why they cannot be picked; toggleTrack
// refuses them too.
QVariantList IdeaDesk3::trackList() const {
    QVariantList out;
    if (!desk_) return out;
    for (const auto& part : *desk_->session().current().score.parts) {
        const bool audio = part.instrument == audioInstrument;
        const bool checked = phrase_.tracks.contains(part.id);
        out.push_back(QVariantMap{
            {QStringLiteral("id"), QString::fromStdString(part.id.text())},
            {QStringLiteral("name"), QString::fromStdString(frame::label(part.name))},
            {QStringLiteral("audio"), audio},
            {QStringLiteral("checked"), checked},
            {QStringLiteral("value"),
             QString::fromUtf8(audio ? tr2("音频轨已锁定", "Audio track locked")
                                     : checked ? tr2("已选中", "Selected") : tr2("未选中", "Not selected"))}});
    }
    return out;
}

QString IdeaDesk3::scopeText() const {
    return desk_ ? QString::fromStdString(scopeLabel(desk_->session().current().score, phrase_)) : QString();
}

// The selection carries the score revision it was made from, so build a new one for each run
// instead of storing it. Without a desk it throws, which spares callers inside a try block a test
// of their own.
ideas::Selection3 IdeaDesk3::selection() const {
    if (!desk_) throw OpusError(ideas::Selection3::message(Lang::english()));
    const auto& project = desk_->session().current().score;
    return ideas::Selection3(project, desk_->session().scoreRevision().text(), phrase_.first, phrase_.count,
                             phrase_.tracks);
}

// Tries the same selection and preflight as invite() and returns the message of whatever throws,
// or nullopt when the phrase can be used. This work is repeated on every read of the property.
std::optional<std::string> IdeaDesk3::scopeIssue() const {
    try {
        const ideas::Selection3 chosen = selection();
        ideas::Audition3::preflight(desk_->session().current().score, chosen);
    } catch (const std::exception& e) {
        return shown(e);
    }
    return std::nullopt;
}

std::optional<std::string> IdeaDesk3::requestIssue() const {
    // The member hides the free function of the same name, so the namespace is needed to reach the
    // rule.
    return ideadesk::requestIssue(ideas::PhrasePlanner3::inspect(prompt_), model_, modelAvailable_);
}

QString IdeaDesk3::guidanceText() const {
    return QString::fromStdString(guidance(ideas::PhrasePlanner3::inspect(prompt_), requestIssue()));
}

bool IdeaDesk3::presetShown() const { return desk_ && ideadesk::presetShown(desk_->session().current().score); }

// Replaces the whole phrase, tracks included, with one taken from the desk's cursor bar and
// focused track. Direction and prompt stay as they are.
void IdeaDesk3::loadSelection() {
    if (!desk_) return;
    phrase_ = ideadesk::loadSelection(desk_->session().current().score, desk_->bar(), desk_->index());
    emit changed();
}

// Text that is no valid id, an id without a part in the score, and an audio track all leave the
// phrase unchanged.
void IdeaDesk3::toggleTrack(const QString& id) {
    const auto track = Uuid::parse(id.toStdString());
    if (!track || !desk_) return;
    const auto& parts = *desk_->session().current().score.parts;
    const auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.id == *track; });
    if (part == parts.end() || part->instrument == audioInstrument) return;
    // erase returns the number of ids removed, so 0 means the track was not selected and is added
    // now.
    if (!phrase_.tracks.erase(*track)) phrase_.tracks.insert(*track);
    edited();
}

void IdeaDesk3::applyPreset() {
    if (!presetShown()) return;
    phrase_ = preset(desk_->session().current().score);
    method_ = ideas::Idea3::space;
    // A recognised request takes priority over the direction, so text left here could override the
    // one just set.
    prompt_.clear();
    edited();
}

// A failed selection never reaches generate, and its message becomes the status.
void IdeaDesk3::prepare() {
    if (!desk_) return;
    try {
        const ideas::Selection3 chosen = selection();
        session_->generate(desk_->session().current().score, chosen, prompt_, model_, method_);
    } catch (const std::exception& e) {
        session_->setStatus(shown(e));
    }
}

void IdeaDesk3::runPlugin(const QString& json) {
    if (!desk_) return;
    try {
        const ideas::Selection3 chosen = selection();
        // The view points into a temporary string that lives until the end of this statement, so
        // the parsed plug-in must own its text.
        const auto plugin = ideas::ArrangementPlugin3::parse(std::string_view(json.toStdString()));
        session_->generate(desk_->session().current().score, chosen, plugin);
    } catch (const std::exception& e) {
        session_->setStatus(shown(e));
    }
}

// Everything that can refuse the phrase runs before any state changes: a throw from the selection,
// the preflight or the live control leaves no invitation, no timer and offered_ false. A second
// call while one is open does nothing.
void IdeaDesk3::invite() {
    if (!desk_ || offered_) return;
    std::optional<ideas::Selection3> chosen;
    try {
        chosen.emplace(selection());
        ideas::Audition3::preflight(desk_->session().current().score, *chosen);
        automation::LiveControl::shared().start(studio_, true);
    } catch (const std::exception& e) {
        session_->setStatus(shown(e));
        return;
    }
    // inviteSeconds may hold a fraction, so it passes through a floating-point duration before
    // being cut to the clock's ticks.
    const auto length = std::chrono::duration_cast<desk::Desk3::Clock::duration>(
        std::chrono::duration<double>(inviteSeconds));
    // The deadline is written before the invitation, so a new invitation never stands beside an
    // old deadline.
    desk_->inviteDeadline = desk::Desk3::Clock::now() + length;
    desk_->setInvitation(std::move(chosen));
    offered_ = true;
    // The countdown runs on the same boot clock as the deadline, so suspend and wall-clock changes
    // neither stretch nor shorten it.
    countdown_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (countdown_ >= 0) {
        // it_interval stays zero, which makes the timer fire once. 2.5 seconds become tv_sec 2 and
        // tv_nsec 500000000.
        itimerspec when{};
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(length).count();
        when.it_value.tv_sec = static_cast<time_t>(nanos / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(nanos % 1'000'000'000);
        // A timerfd given zero in both fields is disarmed rather than due at once, so an empty
        // length is raised to one nanosecond.
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
        ::timerfd_settime(countdown_, 0, &when, nullptr);
        countdownWatch_ = std::make_unique<QSocketNotifier>(countdown_, QSocketNotifier::Read);
        connect(countdownWatch_.get(), &QSocketNotifier::activated, this, &IdeaDesk3::countdownEnded);
    }
    emit offeredChanged();
    emit changed();
}

// Reading takes the pending expiration off the descriptor, which would otherwise stay readable. A
// timerfd delivers a 64-bit count, hence the eight-byte buffer.
void IdeaDesk3::countdownEnded() {
    std::uint64_t expirations = 0;
    if (countdown_ >= 0) (void)::read(countdown_, &expirations, sizeof expirations);
    revoke();
}

// The notifier goes first because it watches the descriptor, whose number the system may hand out
// again once closed. Setting it to -1 makes repeated calls harmless.
void IdeaDesk3::stopCountdown() {
    countdownWatch_.reset();
    if (countdown_ >= 0) ::close(countdown_);
    countdown_ = -1;
}

// May be called at any time and more than once. offered_ is cleared before the desk's invitation
// is closed, so a nested call caused by the desk's signals returns early and does not announce the
// end twice.
void IdeaDesk3::revoke() {
    stopCountdown();
    if (!offered_) return;
    automation::LiveControl::shared().stop();
    offered_ = false;
    if (desk_ && desk_->invitation()) desk_->closeInvitation();
    emit offeredChanged();
    emit changed();
}

// Takes a new idea only while an invitation stands. The id is remembered before that test, so an
// uninvited idea is not picked up by a later signal, and a repeated signal for the same id is
// ignored.
void IdeaDesk3::received() {
    if (!desk_) return;
    const auto& idea = desk_->incomingIdea();
    const std::optional<std::string> id = idea ? std::optional<std::string>(idea->id) : std::nullopt;
    if (id == lastIdea_) return;
    lastIdea_ = id;
    if (!offered_ || !idea) return;
    // Copied because `idea` refers to the desk's own storage, and revoke() acts on the desk before
    // the candidate is used.
    const ideas::Candidate3 candidate = *idea;
    revoke();
    session_->prepare(desk_->session().current().score, {candidate}, agentOrigin());
}

// The open invitation holds a selection of the old revision, so it ends first. Ideas built on the
// old score go next, and the status comes last to explain why they vanished.
void IdeaDesk3::scoreMoved() {
    revoke();
    session_->reset();
    loadSelection();
    session_->setStatus(changedStatus());
}

// True only after adopt has returned. With nothing to keep, or when adopt throws, the answer is
// false and the panel stays open.
bool IdeaDesk3::keep() {
    if (!desk_ || !session_->canKeep()) return false;
    const ideas::Candidate3* candidate = session_->candidate();
    if (!candidate) return false;
    try {
        desk_->adopt(*candidate, candidate->id);
    } catch (const std::exception& e) {
        session_->setStatus(shown(e));
        return false;
    }
    return true;
}

// The conversion runs before any member is set, so a failure leaves no half-prepared export and
// opens no dialog.
void IdeaDesk3::exportTake() {
    const auto* clip = session_->current();
    if (!clip || clip->blocked) return;
    Bytes wav;
    try {
        wav = atRate(clip->wav, desk_ ? desk_->rate() : engine::Bounce3::renderRate);
    } catch (const std::exception& e) {
        session_->setStatus(shown(e));
        return;
    }
    // The stamp is taken now because the selection may change while the dialog is open.
    exporting_ = session_->exportStamp();
    output_ = desk::ExportFile3{std::move(wav), desk::ExportFile3::Format::previewWAV};
    saving_ = true;
    emit changed();
}

// Only the dialog's visibility changes here; the stamp and the WAV bytes stay until
// exportFinished.
void IdeaDesk3::setSaving(bool saving) {
    if (saving == saving_) return;
    saving_ = saving;
    emit changed();
}

QString IdeaDesk3::exportName() const {
    return QStringLiteral("Velun-%1.wav").arg(session_->selected());
}

// Runs for a saved and a cancelled dialog alike, and in both cases drops the stamp and the WAV
// bytes. A stamp of generation 3 marks nothing once the session's token is 4.
void IdeaDesk3::exportFinished(bool saved) {
    // A save that lands after a reset or a new preparation belongs to takes that are gone.
    if (saved && exporting_ && exporting_->generation == session_->token()) {
        auto marked = session_->exported();
        marked.insert(exporting_->id);
        session_->setExported(std::move(marked));
    }
    exporting_.reset();
    output_ = desk::ExportFile3{};
    saving_ = false;
    emit changed();
}

QVariantList IdeaDesk3::changeList() const {
    QVariantList out;
    const ideas::Candidate3* take = session_->candidate();
    if (!take || !desk_) return out;
    const auto& parts = *desk_->session().current().score.parts;
    for (const auto& change : take->changes) {
        // The track is looked up in the current score; if it is gone, the row keeps its notes with
        // an empty track name.
        const auto part =
            std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.id == change.trackId; });
        // An added note has no side before it and an erased one none after: that side is left out
        // rather than drawn as an empty line.
        out.push_back(QVariantMap{
            {QStringLiteral("track"), part == parts.end() ? QString() : QString::fromStdString(frame::label(part->name))},
            {QStringLiteral("before"),
             change.before ? QString::fromStdString("\u2212  " + ideadesk::note(change.before)) : QString()},
            {QStringLiteral("after"),
             change.after ? QString::fromStdString("+  " + ideadesk::note(change.after)) : QString()}});
    }
    return out;
}

QString IdeaDesk3::changeHeader() const {
    const ideas::Candidate3* take = session_->candidate();
    if (!take) return {};
    const std::size_t n = take->changes.size();
    // Only the English text has a singular: one change reads "1 change", two read "2 changes".
    return QString::fromStdString(take->name + "   \u00b7   " + std::to_string(n) +
                                  tr2(" 项改动", n == 1 ? " change" : " changes"));
}

// Tries the merge against the current score and discards the result, since only whether it throws
// matters. Any number of ideas other than two is no conflict.
bool IdeaDesk3::conflict() const {
    const auto& held = session_->ideas();
    if (held.size() != 2 || !desk_) return false;
    try {
        held[0].merged(held[1], desk_->session().current().score);
    } catch (const std::exception&) {
        return true;
    }
    return false;
}

QString IdeaDesk3::directionTitle(int method) const {
    if (method < 0 || method >= static_cast<int>(ideas::Idea3::all.size())) return {};
    return QString::fromStdString(ideas::Idea3(ideas::Idea3::all[static_cast<std::size_t>(method)]).title());
}

// Rebuilds a tone from a QML map. An empty map gives the dash for a missing note, while a single
// missing key reads as zero or as empty text.
QString IdeaDesk3::noteText(const QVariant& note) const {
    const QVariantMap map = note.toMap();
    if (map.isEmpty()) return QString::fromStdString(ideadesk::note(std::nullopt));
    document::Tone3 tone;
    tone.pitch = map.value(QStringLiteral("pitch")).toLongLong();
    tone.start = map.value(QStringLiteral("start")).toDouble();
    tone.duration = map.value(QStringLiteral("duration")).toDouble();
    tone.velocity = map.value(QStringLiteral("velocity")).toLongLong();
    tone.style = map.value(QStringLiteral("style")).toString().toStdString();
    tone.lag = map.value(QStringLiteral("lag")).toDouble();
    tone.bend = map.value(QStringLiteral("bend")).toDouble();
    return QString::fromStdString(ideadesk::note(tone));
}

// The invitation ends before the reset, so no agent idea can arrive in the cleared session through
// it.
void IdeaDesk3::dismiss() {
    revoke();
    session_->reset();
}

}  // namespace quillmar::ideadesk
