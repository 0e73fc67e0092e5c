/*
 * Connects a duet session to a player, a keeper and the texts and lists the interface shows. Edits
 * go to the session, whose draft signal leads to follow(), which hands the new piece to the keeper
 * and announces the change. Playback takes its project from the session when play() is called.
 * Signals from the player are forwarded as `changed`, and both `changed` and `inputChanged` tell
 * the edit source that its target may differ.
 */
#include "learning/DuetView3.h"

#include <cmath>
#include <string>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/DeskPresentation3.h"
#include "frame/Language.h"

namespace quillmar::learning {

using Choice = Duet3::Choice;
using Edit = Duet3::Edit;
using Step = Duet3::Step;

namespace {

// Held in a function-local static, so it is set up on first use. A view model reads it in its
// constructor, so a later change affects just the ones built afterwards.
std::optional<desk::DeskServices3>& services() {
    static std::optional<desk::DeskServices3> set;
    return set;
}

QString say(const char* zh, const char* en) { return QString::fromUtf8(tr2(zh, en)); }

QString choiceName(Choice c) {
    switch (c) {
        case Choice::rest: return say("休止", "Rest");
        case Choice::doNote: return QStringLiteral("Do");
        case Choice::fa: return QStringLiteral("Fa");
        case Choice::sol: return QStringLiteral("Sol");
    }
    return {};
}

}  // namespace

desk::DeskServices3 exerciseServices3() { return services() ? *services() : desk::DeskServices3{}; }
void setExerciseServices3(std::optional<desk::DeskServices3> set) { services() = std::move(set); }

DuetViewModel3::DuetViewModel3(QObject* parent)
    : QObject(parent), player_(desk::Desk3::exercise(document::Opus(), exerciseServices3())) {
    connect(player_.get(), &desk::Desk3::playingChanged, this, &DuetViewModel3::changed);
    connect(player_.get(), &desk::Desk3::sessionChanged, this, &DuetViewModel3::changed);
    connect(player_.get(), &desk::Desk3::errorChanged, this, &DuetViewModel3::changed);
    connect(player_.get(), &desk::Desk3::playbackFailureChanged, this, &DuetViewModel3::changed);
    // Progress is part of busy(), so its changes have to be announced as well.
    connect(&player_->presentation(), &desk::DeskPresentation3::progressChanged, this, &DuetViewModel3::changed);
    connect(this, &DuetViewModel3::changed, &source_, &frame::EditSource3::editTargetChanged);
    connect(this, &DuetViewModel3::inputChanged, &source_, &frame::EditSource3::editTargetChanged);
    // A save may finish after the draft has moved on. Looking up the piece's id finds the draft
    // that piece was built from, so the session does not record a newer, unsaved draft as kept.
    keeper_.onSaved = [this](const document::Opus& kept) {
        if (!session_) return;
        for (const auto& [id, draft] : offered_)
            if (id == kept.id) session_->setSaved(draft);
    };
}

// The player is held by shared ownership, so dropping this reference alone need not end the sound.
DuetViewModel3::~DuetViewModel3() { player_->stop(); }

// An object that is not a DuetSession3 casts to null and acts as no session. Both watches are cut
// first, so the former session can no longer drive this model.
void DuetViewModel3::setSession(QObject* object) {
    auto* s = qobject_cast<DuetSession3*>(object);
    if (session_ == s) return;
    disconnect(draftWatch_);
    disconnect(savedWatch_);
    session_ = s;
    // The recorded ids belong to the former session's pieces; keeping them could mark one of its
    // drafts as saved in the new one.
    offered_.clear();
    if (s) {
        draftWatch_ = connect(s, &DuetSession3::draftChanged, this, &DuetViewModel3::follow);
        savedWatch_ = connect(s, &DuetSession3::savedChanged, this, &DuetViewModel3::changed);
    }
    follow();
    emit sessionChanged();
}

void DuetViewModel3::follow() {
    if (session_) {
        const document::Opus& piece = session_->piece();
        if (offered_.empty() || offered_.back().first != piece.id) {
            // Recorded before the keeper receives the piece, so a save of it can be matched
            // whenever it completes.
            offered_.emplace_back(piece.id, session_->draft());
            // Only a keep under way can name an older piece.
            if (offered_.size() > 8) offered_.erase(offered_.begin());
        }
        keeper_.setProperty("title", pieceTitle());
        keeper_.setScore(piece);
    } else {
        keeper_.setScore(std::nullopt);
    }
    emit changed();
}

void DuetViewModel3::setDevice(const QString& device) {
    if (device_ == device) return;
    device_ = device;
    emit inputChanged();
}

QObject* DuetViewModel3::protectionObject() const { return keeper_.protectionObject(); }
void DuetViewModel3::setProtection(QObject* guard) {
    if (keeper_.protectionObject() == guard) return;
    keeper_.setProtection(guard);
    emit inputChanged();
}

void DuetViewModel3::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    if (!on) player_->stop();
    emit inputChanged();
}

void DuetViewModel3::setPhase(int phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    // Leaving phase 0 stops playback, and commands() refuses undo and redo in the other phases.
    // Returning to 0 does not resume the sound.
    if (phase != 0) player_->stop();
    emit inputChanged();
}

void DuetViewModel3::setCanOpen(bool on) {
    if (canOpen_ == on) return;
    canOpen_ = on;
    emit inputChanged();
}

int DuetViewModel3::step() const { return session_ ? Duet3::raw(session_->draft().step) : 0; }
bool DuetViewModel3::guzheng() const { return session_ ? session_->draft().guzheng : true; }
// True while a piece is still being prepared too, before anything is heard.
bool DuetViewModel3::busy() const { return player_->playing() || player_->presentation().progress().has_value(); }
bool DuetViewModel3::playing() const { return player_->playing(); }
QObject* DuetViewModel3::playerObject() const { return player_.get(); }

QString DuetViewModel3::titleText() const {
    switch (static_cast<Step>(step())) {
        case Step::call: return say("第三拍，你来选", "What goes on beat three?");
        case Step::reply: return say("最后一拍，怎么收尾？", "How will you end it?");
        case Step::together: return say("两句合成一首小曲", "Two lines, one little tune");
    }
    return {};
}

QString DuetViewModel3::promptText() const {
    switch (static_cast<Step>(step())) {
        case Step::call:
            return say("听一听，钢琴停下来的那一拍，拍一下手。再试试 Do、Fa 或休止。",
                        "Clap when the piano rests. Try Do, Fa or a quiet beat.");
        case Step::reply:
            return say("和伙伴换个角色。先哼出结尾，再选最后一个音。",
                        "Trade turns with a partner. Hum an ending, then choose the last sound.");
        case Step::together:
            return say("指一指第二句从哪里开始。只换一件乐器，听听有什么不同。",
                        "Point to where the reply begins. Change one instrument and listen again.");
    }
    return {};
}

// An absent beat shows a question mark and a rest shows a dash, so an open choice and a chosen
// silence look different.
QString DuetViewModel3::noteName(std::optional<std::int64_t> pitch) {
    if (!pitch) return QStringLiteral("?");
    switch (*pitch) {
        case 60: return QStringLiteral("Do");
        case 62: return QStringLiteral("Re");
        case 64: return QStringLiteral("Mi");
        case 65: return QStringLiteral("Fa");
        case 67: return QStringLiteral("Sol");
        case 0: return QString::fromUtf8("\u2013");
        default: return QStringLiteral("?");
    }
}

QString DuetViewModel3::spokenName(std::optional<std::int64_t> pitch) {
    if (!pitch) return say("空拍", "gap");
    if (*pitch == 0) return say("休止", "rest");
    return noteName(pitch);
}

QVariantList DuetViewModel3::cells(bool reply) const {
    QVariantList list;
    const Duet3 draft = session_ ? session_->draft() : Duet3{};
    // The learner's beat turns into a gap while the original plays or is being prepared, and comes
    // back afterwards although original_ stays set.
    const Duet3::Line line = draft.line(reply, original_ && busy());
    // With both phrases in one project the reply fills beats 4 to 7. A cursor at 5.3 floors to 5
    // and marks the reply's cell 1; when the reply plays alone, its cells match beats 0 to 3.
    const int offset = reply && draft.step == Step::together ? 4 : 0;
    const bool heard = player_->playing();
    const int at = static_cast<int>(std::floor(player_->cursor()));
    for (int i = 0; i < 4; ++i) {
        const auto pitch = line[static_cast<std::size_t>(i)];
        const QString spoken = spokenName(pitch);
        const QString label = Lang::english() ? QStringLiteral("Beat %1, %2").arg(i + 1).arg(spoken)
                                              : QString::fromUtf8("第%1拍，%2").arg(i + 1).arg(spoken);
        list.append(QVariantMap{{QStringLiteral("name"), noteName(pitch)},
                                {QStringLiteral("spoken"), spoken},
                                {QStringLiteral("filled"), pitch.has_value()},
                                {QStringLiteral("current"), heard && at == i + offset},
                                {QStringLiteral("label"), label}});
    }
    return list;
}

std::optional<Choice> DuetViewModel3::current() const {
    if (!session_) return std::nullopt;
    const Duet3& d = session_->draft();
    // The last step also yields the reply, so response() still speaks of the ending there although
    // choices() is empty.
    return d.step == Step::call ? d.call : d.reply;
}

QVariantList DuetViewModel3::choices() const {
    QVariantList list;
    if (!session_) return list;
    const auto now = current();
    for (Choice c : Duet3::offered(session_->draft().step))
        list.append(QVariantMap{{QStringLiteral("raw"), Duet3::raw(c)},
                                {QStringLiteral("name"), choiceName(c)},
                                {QStringLiteral("chosen"), now == c}});
    return list;
}

bool DuetViewModel3::chosen() const { return current().has_value(); }

QString DuetViewModel3::response() const {
    const auto c = current();
    if (!c) return {};
    switch (*c) {
        case Choice::rest: return say("留一拍安静，让旋律喘口气。", "A rest gives the music a breath.");
        case Choice::doNote: return say("又听到了开头的 Do。", "Do brings back the first sound of the duet.");
        case Choice::fa: return say("Mi、Fa、Sol 一步步向上。", "Trace Mi, Fa, Sol going up.");
        case Choice::sol: return say("最后一个音跳回了 Sol。", "The last note jumps back to Sol.");
    }
    return {};
}

QString DuetViewModel3::message() const {
    // An error takes precedence over a playback failure, and messageIsError() is true for the
    // error alone.
    if (!player_->error().empty()) return QString::fromStdString(frame::displayStatus(player_->error()));
    if (const auto& failure = player_->playbackFailure()) return QString::fromStdString(frame::displayStatus(*failure));
    return {};
}

bool DuetViewModel3::messageIsError() const { return !player_->error().empty(); }

document::EditTarget3 DuetViewModel3::commands() {
    if (!session_) return {};
    // The target can outlive this model, so its callbacks hold a guarded pointer and a weak one.
    // Activity and phase are tested when the step runs, not when the target is built.
    QPointer<DuetViewModel3> self(this);
    std::weak_ptr<desk::Desk3> player = player_;
    return session_->commands([self] { return self && self->active_ && self->phase_ == 0; },
                              [player] {
                                  if (auto p = player.lock()) p->stop();
                              });
}

// Builds a fresh target on each call, so the answer follows the history as it is now; activity and
// phase do not affect it.
bool DuetViewModel3::canUndo() { return commands().canUndo; }
bool DuetViewModel3::canRedo() { return commands().canRedo; }
QString DuetViewModel3::undoTitle() { return QString::fromStdString(commands().undoTitle); }
QString DuetViewModel3::redoTitle() { return QString::fromStdString(commands().redoTitle); }

bool DuetViewModel3::openOffered() const {
    // Needs an exact match with the kept duet: an edit after saving withdraws the offer, and
    // undoing that edit brings it back.
    return canOpen_ && session_ && session_->saved() && *session_->saved() == session_->draft();
}

QString DuetViewModel3::pieceTitle() const {
    return session_ ? QString::fromStdString(session_->piece().title) : QString();
}

void DuetViewModel3::play(bool original) {
    if (!session_) return;
    player_->stop();
    // Cleared before the set-up below, so an old error cannot block the start and one found at the
    // end comes from this attempt.
    player_->setError({});
    original_ = original;
    player_->setDevice(device_.toStdString());
    // The original leaves the learner's beat silent: at the call step 60, 64 and 67 sound on beats
    // 0, 1 and 3.
    player_->install(original ? session_->draft().score(true) : session_->piece());
    player_->seek(0);
    if (player_->error().empty()) player_->bounce("play");
    emit changed();
}

void DuetViewModel3::stop() { player_->stop(); }

void DuetViewModel3::toggleQuiet() {
    quiet_ = !quiet_;
    // Turning quiet off does not start playback; the next edit or play() does.
    if (quiet_) player_->stop();
    emit changed();
}

void DuetViewModel3::edit(const Edit& e) {
    if (!session_) return;
    // An edit that changes nothing adds no undo step, yet the code below still plays, so picking
    // the same note again repeats the phrase.
    session_->change(e);
    if (quiet_) player_->stop();
    else play(false);
}

void DuetViewModel3::pick(int raw) {
    // A number choiceOf() does not know is dropped here, before it can cause a replay.
    if (const auto c = Duet3::choiceOf(raw)) edit(Edit::pick(*c));
}
void DuetViewModel3::next() { edit(Edit::advance()); }
void DuetViewModel3::swap() { edit(Edit::swap()); }
void DuetViewModel3::revise() { edit(Edit::revise()); }

// Unlike the other edits this one never starts playback, whatever the quiet setting. It goes
// through change(), so it can be undone.
void DuetViewModel3::restart() {
    if (!session_) return;
    player_->stop();
    session_->change(Edit::restart());
}

QString DuetViewModel3::pieceText() const {
    if (!session_) return {};
    // Uses the learner's piece, even while the original is playing.
    return QString::fromStdString(std::string(session_->piece().data3().view()));
}

// Changes no state. It makes listeners read again values computed on demand, such as the texts
// from say(), which pick the language at each call.
void DuetViewModel3::refresh() { emit changed(); }

}  // namespace quillmar::learning
