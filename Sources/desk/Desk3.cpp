/*
 * Holds the state of the desk: the project session, playback and export fields, and the invitation
 * for outside proposals, each announced by a Qt signal when it changes. Track edits build a
 * changed copy of the score and pass through install to commit, which replaces the session and, if
 * the score revision moved, drops what was derived from the old score and saves. Focus and cursor
 * moves bypass commit. Remote proposals are only parked for inspection; adopting a candidate is
 * what puts it through the same path.
 */
#include "desk/Desk3.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <variant>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/Lang.h"
#include "document/BeatClock3.h"
#include "engine/Library3.h"

namespace quillmar::desk {

using document::Opus;
using document::Part3;
using document::ProjectSession3;
using document::StudioAction3;

namespace {

// Reports whether the field really changed, so the setters below emit nothing for an equal value.
template <class T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

// The size is passed along because a string_view need not end in a NUL.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The message a failed operation shows.
std::string messageOf(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const Failure*>(&e)) return failure->message();
    return e.what();
}

// A new track of catalogue instrument `instrument`, field by field.
Part3 newTrack(int instrument) {
    // Every track gets its own fresh id, since focus, sidechains and edits refer to tracks by id
    // and not by position.
    Part3 part;
    part.id = Uuid::make();
    const auto& names = cn();
    // Instrument 4 has a fixed name; others take theirs from the catalogue, and a number outside
    // it leaves the name as the default.
    if (instrument == 4) part.name = "音频";
    else if (instrument >= 0 && static_cast<std::size_t>(instrument) < names.size()) part.name = names[instrument];
    part.instrument = instrument;
    part.notes.set({});
    part.clips.set({});
    part.volume = 0.83;
    part.pan = 0;
    part.sendA = 0.22;
    part.sendB = 0;
    part.mute = false;
    part.solo = false;
    part.rig = GuitarRig{};
    part.rigCues.set({});
    part.piano = PianoVoice::concert;
    part.tone = {0.75, 0.5, 0.5, 0.15};
    part.lowDB = part.midDB = part.highDB = 0;
    part.sidechain.reset();
    part.ducking = 0;
    part.curves.set({});
    part.sample.reset();
    part.root = 60;
    // Instruments 7 and 8 start with sample zones from the library; the rest start without any.
    if (instrument == 7) part.zones.set(engine::Library3::guzheng());
    else if (instrument == 8) part.zones.set(engine::Library3::erhu());
    else part.zones.set({});
    part.au.reset();
    part.auInstrument.reset();
    return part;
}

}  // namespace

// ---- Construction ----

Desk3::Desk3(Opus document, std::shared_ptr<document::Vault3> vault, DeskServices3 services, QObject* parent)
    : QObject(parent), session_(std::move(document)), vault_(std::move(vault)), services_(services.complete()) {
    // The sheet signal has two connections. Qt runs them in the order they were made, so listeners
    // hear of the sheet before the modal state is worked out again.
    player_ = services_.makePlayer();
    connect(&presentation_, &DeskPresentation3::tabChanged, this, &Desk3::tabChanged);
    connect(&presentation_, &DeskPresentation3::sheetChanged, this, &Desk3::sheetChanged);
    connect(&presentation_, &DeskPresentation3::sheetChanged, this, &Desk3::watchModal);
}

Desk3::Desk3(std::shared_ptr<document::Vault3> vault, DeskServices3 services, QObject* parent)
    : Desk3(Opus(), std::move(vault), std::move(services), parent) {
    // Runs after the delegated constructor, so the player and the connections exist by the time
    // the project is restored.
    restore();
}

// An exercise has no vault, and nothing is restored over the project passed in.
Desk3::Desk3(Opus exercise, DeskServices3 services, QObject* parent)
    : Desk3(std::move(exercise), nullptr, std::move(services), parent) {}

Desk3::~Desk3() {
    // What a render still posts finds the desk gone and applies nothing; the threads end here.
    if (render_) render_->request_stop();
    // Every worker is asked to stop before the list is cleared, so that they can wind down side by
    // side instead of one after another.
    for (auto& worker : renders_) worker.thread.request_stop();
    renders_.clear();
    if (player_) player_->stop();
}

std::shared_ptr<Desk3> Desk3::make(std::shared_ptr<document::Vault3> vault, DeskServices3 services) {
    return std::make_shared<Desk3>(std::move(vault), std::move(services));
}

std::shared_ptr<Desk3> Desk3::exercise(Opus exercise, DeskServices3 services) {
    return std::make_shared<Desk3>(std::move(exercise), std::move(services));
}

// ---- Published fields ----

void Desk3::setPlaybackFailure(std::optional<std::string> value) {
    if (assign(playbackFailure_, std::move(value))) emit playbackFailureChanged();
}
void Desk3::setHint(std::string value) {
    // Dropping the revision is a change in its own right: the same text signals again if it was
    // bound before.
    const bool bound = hintRevision_.has_value();
    hintRevision_.reset();
    if (assign(hint_, std::move(value)) || bound) emit hintChanged();
}
void Desk3::setHint(std::string value, const Uuid& revision) {
    // A hint with unchanged text still signals when it moves to another revision. The revision is
    // stored before the signal, so listeners read a matching pair.
    const bool rebound = hintRevision_ != revision;
    hintRevision_ = revision;
    if (assign(hint_, std::move(value)) || rebound) emit hintChanged();
}
void Desk3::setError(std::string value) {
    if (assign(error_, std::move(value))) emit errorChanged();
}
void Desk3::setPlaying(bool value) {
    if (assign(playing_, value)) emit playingChanged();
}
void Desk3::setOutput(ExportFile3 value) {
    if (assign(output_, std::move(value))) emit outputChanged();
}
void Desk3::setSaving(bool value) {
    if (!assign(saving_, value)) return;
    // Saving is one of the three inputs of `modal`, so the modal state is worked out again after
    // each change, as for importing.
    emit savingChanged();
    watchModal();
}
void Desk3::setImporting(bool value) {
    if (!assign(importing_, value)) return;
    emit importingChanged();
    watchModal();
}
void Desk3::setRate(int value) {
    if (assign(rate_, value)) emit rateChanged();
}
void Desk3::setBits(int value) {
    if (assign(bits_, value)) emit bitsChanged();
}
void Desk3::setWavTail(int value) {
    if (assign(wavTail_, value)) emit wavTailChanged();
}
void Desk3::setMeters(std::string value) {
    // Any new reading is unbound from its track, even if the text is equal. Code that ties a
    // reading to a track has to set `metersTrack_` after this call.
    metersTrack_.reset();
    if (assign(meters_, std::move(value))) emit metersChanged();
}
void Desk3::setAssetRoot(int value) {
    if (assign(assetRoot_, value)) emit assetRootChanged();
}
void Desk3::setAssetVelocity(int value) {
    if (assign(assetVelocity_, value)) emit assetVelocityChanged();
}
void Desk3::setVersions(std::vector<std::filesystem::path> value) {
    if (assign(versions_, std::move(value))) emit versionsChanged();
}
void Desk3::setStorage(std::map<std::string, std::int64_t> value) {
    if (assign(storage_, std::move(value))) emit storageChanged();
}
void Desk3::setInvitation(std::optional<Selection3> value) {
    if (assign(invitation_, std::move(value))) emit invitationChanged();
}
void Desk3::setIncomingIdea(std::optional<Candidate3> value) {
    if (assign(incomingIdea_, std::move(value))) emit incomingIdeaChanged();
}
void Desk3::setDevice(std::string value) {
    if (assign(device_, std::move(value))) emit deviceChanged();
}

// ---- Accessors ----

int Desk3::index() const {
    // A focus that names no track gives 0, and so does an empty list, so callers must check the
    // size before using the result as a position.
    const auto& parts = *session_.current().score.parts;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].id == session_.current().focus) return static_cast<int>(i);
    return 0;
}

int Desk3::bar() const {
    const document::BeatClock3 clock(session_.current().score.bars);
    return static_cast<int>(clock.index(session_.current().at));
}

bool Desk3::modal() const { return presentation_.sheet().has_value() || importing_ || saving_; }

void Desk3::watchModal() {
    // `modal_` is the value last announced. Opening a sheet during a save changes an input but not
    // the outcome, so no signal is sent.
    if (assign(modal_, modal())) emit modalChanged();
}

void Desk3::setTab(int tab) { presentation_.setTab(tab); }

void Desk3::setSheet(std::optional<Sheet3> sheet) { presentation_.setSheet(sheet); }

void Desk3::setFocus(const Uuid& track) {
    if (session_.current().focus == track) return;
    session_.setFocusUnchecked(track);
    // Must follow the focus change, because it compares the reading's track with the newly focused
    // one.
    keepMetersWithFocus();
    emit sessionChanged();
}

void Desk3::keepMetersWithFocus() {
    if (!metersTrack_) return;
    const auto& parts = *session_.current().score.parts;
    const auto i = static_cast<std::size_t>(index());
    if (i < parts.size() && parts[i].id == *metersTrack_) return;
    // A stem's loudness beside another track's name would read as that track's.
    metersTrack_.reset();
    setMeters(std::string(unmeasured));
}

void Desk3::seek(double beat) {
    stop();
    // The cursor stays just inside the song: with a length of 16 beats, seeking to 100 lands on
    // about 15.99974. The outer max keeps an empty song at 0, and a NaN or infinite beat also goes
    // to 0.
    const double end = std::max(session_.current().score.length() - 1.0 / 3840.0, 0.0);
    writeCursor(std::isfinite(beat) ? std::min(end, std::max(beat, 0.0)) : 0.0);
}

void Desk3::writeCursor(double beat) {
    // This comes before the comparison because NaN is unequal even to itself and would get past
    // the early return. There is no upper limit here; `seek` applies that.
    if (!std::isfinite(beat)) beat = 0;
    if (session_.current().at == beat) return;
    session_.setCursor(beat);
    emit sessionChanged();
}

void Desk3::setSession(ProjectSession3 session) {
    session_ = std::move(session);
    // The incoming session may focus another track, so the meters are checked before listeners are
    // told.
    keepMetersWithFocus();
    emit sessionChanged();
}

// ---- Commit path ----

bool Desk3::commit(const ProjectSession3::Edit& edit) {
    // The edit is tried on a copy. If it is refused or throws, the current session, playback and
    // the derived fields stay as they were.
    ProjectSession3 next = session_;
    if (!next.apply(edit)) return false;  // throws before the desk changes
    // Compared before `next` is moved into the session, after which the old revision is gone.
    const bool documentChanged = next.scoreRevision() != session_.scoreRevision();
    stop();
    setSession(std::move(next));
    if (const auto* step = std::get_if<ProjectSession3::Edit::History>(&edit.change))
        historyFeedback_.moved(step->forward);
    // An edit that leaves the score revision alone keeps the cache, the meters and the invitation,
    // and saves nothing. Otherwise the invitation has to go, as it is bound to the old revision
    // and `proposeRemote` would refuse it anyway.
    if (documentChanged) {
        cache_.reset();
        closeInvitation();
        setMeters(std::string(unmeasured));
        edited_ = true;
        save(false, false, false);
    }
    return true;
}

bool Desk3::installed(Opus score, std::optional<StudioAction3> action) {
    try {
        // False means either that the edit was refused or that it threw; only the second sets an
        // error text.
        return commit(ProjectSession3::Edit::score(std::move(score), action));
    } catch (const std::exception& e) {
        setError(messageOf(e));
        return false;
    }
}

void Desk3::install(Opus score, std::optional<StudioAction3> action) { installed(std::move(score), action); }

void Desk3::apply(const Part3& part) {
    Opus copy = session_.current().score;
    const auto& parts = *copy.parts;
    const auto found = std::find_if(parts.begin(), parts.end(), [&](const Part3& p) { return p.id == part.id; });
    if (found == parts.end()) return;
    // The position is kept as a number, so nothing depends on the iterator once `edit()` has been
    // called. An id that is not in the project changes nothing.
    const auto at = static_cast<std::size_t>(found - parts.begin());
    copy.parts.edit()[at] = part;
    install(std::move(copy));
}

void Desk3::add(int instrument) { append(newTrack(instrument)); }

void Desk3::append(Part3 part) {
    Opus copy = session_.current().score;
    // The id is copied out before the part is moved, because the focus is set to it afterwards.
    const Uuid id = part.id;
    auto& parts = copy.parts.edit();
    // The new track goes right after the focused one: with track 2 of five focused by index, it
    // lands at 3. The cap lets the first track of an empty project go in at 0.
    const auto at = std::min(static_cast<std::size_t>(index()) + 1, parts.size());
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at), std::move(part));
    // A refused install leaves the project, and so the focus, as it was.
    if (installed(std::move(copy), std::nullopt)) setFocus(id);
}

void Desk3::drop() {
    const auto& current = *session_.current().score.parts;
    // The last remaining track cannot be removed.
    if (current.size() < 2) return;
    Opus copy = session_.current().score;
    auto& parts = copy.parts.edit();
    const auto at = static_cast<std::size_t>(index());
    // The removed track's own id, not the focus: a focus that names no track still removes track 0,
    // and the tracks keyed to that one must not keep a sidechain to a missing track.
    const Uuid removed = parts[at].id;
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(at));
    for (Part3& p : parts)
        if (p.sidechain == removed) p.sidechain.reset();
    install(std::move(copy));
}

void Desk3::setLoop(std::optional<BarLoop3> loop) {
    try {
        // Goes through commit, so an accepted loop change also stops playback.
        commit(ProjectSession3::Edit::loop(loop));
    } catch (const std::exception& e) {
        setError(messageOf(e));
    }
}

void Desk3::history(bool forward) {
    try {
        // `forward` is true for redo and false for undo, the same sense as in the two title
        // functions below.
        commit(ProjectSession3::Edit::history(forward));
    } catch (const std::exception& e) {
        setError(messageOf(e));
    }
}

std::string Desk3::undoTitle() const {
    return document::EditTarget3::title(false, session_.commands().undoAction(), Lang::english());
}

std::string Desk3::redoTitle() const {
    return document::EditTarget3::title(true, session_.redoAction(), Lang::english());
}

void Desk3::adopt(const Candidate3& candidate, std::string_view auditioned) {
    // The candidate must have been made for the current revision and be the one last auditioned. A
    // mismatch throws to the caller, whereas an exception during the install ends up in the error
    // field.
    if (session_.scoreRevision().text() != candidate.selection.base || auditioned != candidate.id)
        throw OpusError(tr2("请基于当前工程重新试听。", "Audition this candidate against the current project."));
    install(candidate.score, StudioAction3::proposal);
}

json::Value Desk3::proposeRemote(const json::Value& request) {
    using Kind = json::Value::Kind;
    if (!invitation_) throw Failure::invalid();
    // The invitation is already closed at the exact moment of the deadline.
    if (!(Clock::now() < inviteDeadline)) throw Failure::invalid();
    if (session_.scoreRevision().text() != invitation_->base) throw Failure::invalid();
    // One idea at a time: while one is waiting, even a request for the context is refused.
    if (incomingIdea_) throw Failure::invalid();
    if (sheet() != Sheet3::assistant) throw Failure::invalid();
    if (request.kind() != Kind::object || request.members().empty()) throw Failure::invalid();
    const json::Value* action = request.find("action");
    if (!action || action->kind() != Kind::string) throw Failure::invalid();
    const std::size_t keys = request.members().size();
    const json::Value* proposal = request.find("proposal");
    // The member count has to match exactly, so an extra member is refused: the context request
    // holds only "action", and a proposal holds "action" and "proposal".
    const bool context = action->string() == "studioProposalContext" && keys == 1;
    const bool propose =
        action->string() == "studioPropose" && keys == 2 && proposal && proposal->kind() == Kind::object;
    if (!context && !propose) throw Failure::invalid();

    const document::Opus& project = session_.current().score;
    json::Value reply = json::Value::object(2);
    reply.set("ok", true);
    if (context) {
        reply.set("context", invitation_->context(project));
        return reply;
    }
    // The proposal is written back to text because the parser takes text. If parsing throws, no
    // idea has been stored and the slot stays free.
    const ideas::NoteProposal3 parsed = ideas::NoteProposal3::parse(json::write(*proposal));
    Candidate3 candidate(project, *invitation_, parsed, tr2("本机提案", "Local proposal"));
    // The summary is read before the candidate is moved into the field. The project itself is not
    // touched here.
    reply.set("preview", candidate.summary());
    setIncomingIdea(std::move(candidate));
    return reply;
}

void Desk3::closeInvitation() {
    setInvitation(std::nullopt);
    setIncomingIdea(std::nullopt);
    // With the deadline in the past, the time check fails as well until a new one is set.
    inviteDeadline = distantPast;
}

// ---- Values for the views ----

QVariant Desk3::playbackFailureValue() const {
    // A null value means no failure, which a view can tell apart from an empty message.
    return playbackFailure_ ? QVariant(text(*playbackFailure_)) : QVariant();
}

QString Desk3::outputFormatValue() const { return text(raw(output_.format)); }

QStringList Desk3::versionsValue() const {
    QStringList list;
    for (const auto& path : versions_) list.push_back(QString::fromStdString(path.string()));
    return list;
}

QVariantMap Desk3::storageValue() const {
    QVariantMap map;
    // The type is named because std::int64_t and qint64 can be different C++ types of the same
    // width.
    for (const auto& [name, size] : storage_) map.insert(QString::fromStdString(name), QVariant::fromValue<qint64>(size));
    return map;
}

// Views receive only the base revision of the invitation, or null when none is open.
QVariant Desk3::invitationValue() const { return invitation_ ? QVariant(text(invitation_->base)) : QVariant(); }

QVariant Desk3::incomingIdeaValue() const { return incomingIdea_ ? QVariant(text(incomingIdea_->id)) : QVariant(); }

}  // namespace quillmar::desk
