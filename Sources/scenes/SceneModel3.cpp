/*
 * Exposes the rig cue panel to QML by translating between Qt types and a RigCues3 that lives as
 * long as the attached studio. Properties are computed from the panel and the song on each read,
 * and a single changed signal tells the views to read them all again. Actions from QML check that
 * a studio is attached and that the cue id still resolves, forward to the panel or the studio, and
 * mostly end in refresh. Deleting and replacing take two steps: a pending action is stored first
 * and carried out by confirm.
 */
#include "scenes/SceneModel3.h"

#include <QColor>
#include <QVariantMap>

#include <algorithm>

#include "core/Text.h"
#include "frame/Language.h"
#include "stage/Studio.h"

namespace quillmar::scenes {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
// The length is passed explicitly because a string_view need not end in a null character.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

// The form key tells the view which other key to read: text for bypass and dry, chips otherwise.
// Bypass is tested first, so a bypassed rig shows no chips even when it has pedals.
QVariantMap chainOf(const GuitarRig& rig, bool english) {
    QVariantMap out;
    if (rig.bypass) {
        out["form"] = QStringLiteral("bypass");
        out["text"] = english ? QStringLiteral("Bypass") : QStringLiteral("总旁通");
        return out;
    }
    if (rig.pedals.empty()) {
        out["form"] = QStringLiteral("dry");
        out["text"] = english ? QStringLiteral("Dry") : QStringLiteral("直通");
        return out;
    }
    QVariantList chips;
    for (const Pedal& p : rig.pedals) {
        const std::uint32_t c = colour(p.kind);
        chips.push_back(QVariantMap{{QStringLiteral("title"), q(title(p.kind, english))},
                                    {QStringLiteral("colour"), QColor(int((c >> 16) & 0xff), int((c >> 8) & 0xff), int(c & 0xff))},
                                    {QStringLiteral("on"), p.on}});
    }
    out["form"] = QStringLiteral("chips");
    out["chips"] = chips;
    return out;
}

SceneModel3::SceneModel3(QObject* parent) : QObject(parent) {}
SceneModel3::~SceneModel3() = default;

QObject* SceneModel3::studioObject() const { return studio_; }

void SceneModel3::setStudioObject(QObject* object) {
    // An object of another type casts to null and therefore detaches the model, just as passing
    // null does.
    auto* studio = qobject_cast<stage::Studio*>(object);
    if (studio == studio_) return;
    // Without this, signals from the previous studio would go on reaching this model.
    if (studio_) disconnect(studio_, nullptr, this, nullptr);
    studio_ = studio;
    // The panel holds a reference to its studio, so it cannot be carried over to another one.
    panel_.reset();
    if (studio_) {
        panel_ = std::make_unique<RigCues3>(*studio_);
        bars_ = studio_->song().chords.size();
        // Appearing: the cursor on the stage's bar, and the cue standing there chosen.
        panel_->cursor = std::int64_t(studio_->bar()) * stepsPerBar;
        panel_->cursor = panel_->step();
        // Passing false leaves reveal unset, so attaching a studio does not ask the view to
        // scroll.
        if (const auto there = panel_->occupied()) panel_->choose(*there, false);
        connect(studio_, &stage::Studio::songChanged, this, &SceneModel3::songChanged);
        connect(studio_, &stage::Studio::enModeChanged, this, &SceneModel3::refresh);
        connect(studio_, &stage::Studio::runningChanged, this, &SceneModel3::refresh);
    }
    emit studioChanged();
    refresh();
}

void SceneModel3::songChanged() {
    const Song& song = studio_->song();
    // The cursor is pulled back into range only when the bar count changes; other edits leave it
    // alone.
    if (song.chords.size() != bars_) {
        bars_ = song.chords.size();
        panel_->cursor = panel_->step();
    }
    // The cursor stays where the lost cue stood, and only the selection and the name are dropped.
    if (panel_->selected && !panel_->choice()) {
        // The chosen cue went (an undo, for one).
        panel_->selected.reset();
        panel_->name.clear();
    }
    refresh();
}

void SceneModel3::refresh() { emit changed(); }

bool SceneModel3::english() const { return studio_ && studio_->enMode(); }
bool SceneModel3::automation() const { return panel_ && panel_->automation(); }
int SceneModel3::step() const { return panel_ ? int(panel_->step()) : 0; }
int SceneModel3::bar() const { return step() / int(stepsPerBar); }
int SceneModel3::barCount() const { return panel_ ? int(panel_->bars()) : 0; }

QStringList SceneModel3::barItems() const {
    QStringList out;
    if (!studio_) return out;
    const auto& chords = studio_->song().chords;
    for (std::size_t i = 0; i < chords.size(); ++i) out.push_back(QString::number(i + 1) + "  " + q(chords[i]));
    return out;
}

QString SceneModel3::location() const { return q(scenes::location(step())); }

QVariantList SceneModel3::cells() const {
    QVariantList out;
    if (!studio_) return out;
    // For step 37 the bar is 2, so the cells cover steps 32 to 47 and the one for 37 is current.
    const int first = bar() * int(stepsPerBar);
    const auto& cues = studio_->song().scenes;
    for (int i = 0; i < int(stepsPerBar); ++i) {
        const int h = first + i;
        const bool occupied = std::any_of(cues.begin(), cues.end(), [&](const RigScene& c) { return c.step == h; });
        out.push_back(QVariantMap{{QStringLiteral("step"), h},
                                  {QStringLiteral("occupied"), occupied},
                                  {QStringLiteral("current"), h == step()},
                                  {QStringLiteral("label"), q(scenes::location(h))}});
    }
    return out;
}

bool SceneModel3::chosen() const { return panel_ && panel_->choice().has_value(); }
bool SceneModel3::collision() const { return panel_ && panel_->collision(); }

bool SceneModel3::canSave() const {
    if (!panel_ || panel_->collision()) return false;
    // Saving a chosen cue only moves or renames it, so it remains possible when the list is full.
    return chosen() || std::int64_t(studio_->song().scenes.size()) < panel_->maximum();
}

bool SceneModel3::canAdd() const {
    return panel_ && std::int64_t(studio_->song().scenes.size()) < panel_->maximum();
}

QString SceneModel3::name() const { return panel_ ? q(panel_->name) : QString(); }

void SceneModel3::setName(const QString& name) {
    if (!panel_) return;
    const std::string typed = name.toStdString();
    const std::string cut(text::graphemePrefix(typed, cueNameLength));
    // When the text was cut, changed is emitted even if the stored name stays the same, so that
    // the input field drops the surplus characters. Typing a 33rd character after 32 stored ones
    // is such a case.
    if (cut == panel_->name && cut == typed) return;
    panel_->name = cut;
    emit changed();
}

QString SceneModel3::message() const {
    if (!panel_) return {};
    // The collision warning hides the notice while it lasts, without clearing it.
    if (panel_->collision()) {
        return english() ? QStringLiteral("Occupied. Pick an empty step or select its cue below.")
                         : QStringLiteral("此处已有快照，请选择空位或点击下方快照。");
    }
    return q(panel_->notice);
}

QString SceneModel3::countText() const {
    if (!panel_) return {};
    return QString::asprintf("%lld / %lld", static_cast<long long>(studio_->song().scenes.size()),
                             static_cast<long long>(panel_->maximum()));
}

QVariantList SceneModel3::cues() const {
    QVariantList out;
    if (!studio_) return out;
    const bool en = english();
    for (const RigScene& c : studio_->song().scenes) {
        out.push_back(QVariantMap{{QStringLiteral("id"), q(c.id.text())},
                                  {QStringLiteral("location"), q(scenes::location(c.step))},
                                  {QStringLiteral("name"), q(frame::label(c.name, en))},
                                  {QStringLiteral("source"), q(title(c.rig.source, en))},
                                  {QStringLiteral("chain"), chainOf(c.rig, en)},
                                  {QStringLiteral("selected"), panel_->selected == c.id}});
    }
    return out;
}

QString SceneModel3::source() const { return studio_ ? q(title(studio_->song().rig.source, english())) : QString(); }
QVariantMap SceneModel3::chain() const { return studio_ ? chainOf(studio_->song().rig, english()) : QVariantMap(); }

QString SceneModel3::asking() const {
    if (!panel_ || !panel_->pending) return {};
    return panel_->pending->remove ? QStringLiteral("remove") : QStringLiteral("replace");
}

QString SceneModel3::askingText() const {
    if (!panel_ || !panel_->pending) return {};
    for (const RigScene& c : studio_->song().scenes) {
        // If the pending cue is no longer in the song, the loop finds nothing and the text is
        // empty.
        if (c.id == panel_->pending->id) return q(scenes::location(c.step) + "   " + c.name);
    }
    return {};
}

bool SceneModel3::focusEditor() const { return panel_ && panel_->focusEditor; }
QString SceneModel3::reveal() const { return panel_ && panel_->reveal ? q(panel_->reveal->text()) : QString(); }

// Returns a copy, so the result stays valid when the song is replaced. Text that does not parse
// and an id that is not in the song both give nullopt, which the callers treat as nothing to do.
std::optional<RigScene> SceneModel3::cue(const QString& id) const {
    if (!studio_) return std::nullopt;
    const auto u = Uuid::parse(id.toStdString());
    if (!u) return std::nullopt;
    for (const RigScene& c : studio_->song().scenes) {
        if (c.id == *u) return c;
    }
    return std::nullopt;
}

void SceneModel3::setAutomation(bool on) {
    if (panel_) panel_->setAutomation(on);
    // Refreshes even when nothing was set, so a switch in the view returns to the actual value.
    refresh();
}

void SceneModel3::close() {
    if (studio_) studio_->setSheetText(QString());
}

void SceneModel3::activate(int s) {
    if (!panel_) return;
    panel_->activate(s);
    refresh();
}

// Keeps the position within the bar: from step 37, five steps into its bar, choosing bar 0 leads
// to step 5.
void SceneModel3::chooseBar(int b) { activate(step() % int(stepsPerBar) + b * int(stepsPerBar)); }

void SceneModel3::newCue() {
    if (!panel_) return;
    panel_->newCue();
    refresh();
}

void SceneModel3::save() {
    if (!panel_) return;
    panel_->save();
    refresh();
}

void SceneModel3::askReplace() {
    // choice is tested as well because the selected id may no longer belong to a cue in the song.
    if (!panel_ || !panel_->selected || !panel_->choice()) return;
    panel_->pending = RigCues3::Action{*panel_->selected, false};
    refresh();
}

void SceneModel3::askRemove(const QString& id) {
    const auto c = cue(id);
    if (!panel_ || !c) return;
    panel_->pending = RigCues3::Action{c->id, true};
    refresh();
}

void SceneModel3::confirm(bool yes) {
    if (!panel_) return;
    const auto asked = panel_->pending;
    // The question is copied and closed before the action runs, so views that update during the
    // commit no longer see it as open. Answering no simply drops it.
    panel_->pending.reset();
    if (yes && asked) panel_->confirm(*asked);
    refresh();
}

void SceneModel3::select(const QString& id) {
    const auto c = cue(id);
    if (!panel_ || !c) return;
    panel_->selected = c->id;
    panel_->name = c->name;
    panel_->cursor = c->step;
    panel_->notice.clear();
    // Unlike choose, this asks for the editor to take focus and leaves reveal as it is.
    panel_->focusEditor = true;
    refresh();
}

void SceneModel3::test() {
    if (!studio_) return;
    studio_->stop(true, false);
    // Records that the panel started an audition; leave stops nothing unless this is set.
    panel_->auditioned = true;
    // No rig is handed over here, whereas preview passes the rig of a particular cue.
    studio_->auditionRig(std::nullopt);
}

void SceneModel3::preview(const QString& id) {
    const auto c = cue(id);
    if (!studio_ || !c) return;
    studio_->stop(true, false);
    panel_->auditioned = true;
    studio_->auditionRig(c->rig);
}

void SceneModel3::load(const QString& id) {
    const auto c = cue(id);
    if (!panel_ || !c) return;
    panel_->load(c->id);
}

void SceneModel3::scrolled() {
    if (!panel_) return;
    // Focus and reveal are one-time requests. The view calls this after acting on them; left set,
    // they would be reported again at the next refresh.
    panel_->focusEditor = false;
    panel_->reveal.reset();
    refresh();
}

void SceneModel3::leave() {
    // A running stage is left alone, so closing the panel does not interrupt playback.
    if (panel_ && studio_ && panel_->auditioned && !studio_->running()) studio_->stop(true, false);
}

}  // namespace quillmar::scenes
