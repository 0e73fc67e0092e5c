/*
 * Holds the state of the studio window and turns requests from menus, the directory and QML into
 * calls on the desk and the studio. A request is parsed, checked against navigationReady() and the
 * routing policy, then run by perform() and openTool(); a refusal becomes the desk's hint, and
 * caught failures become its error text. Signals from the desk and studio come back as
 * stateChanged, on which the menu target and the edit commands are refreshed. Sheet changes pass
 * through onSheetChanged(), which compares the last sheet with the new one, so lastSheet_ has to
 * stay in step with the desk. Layout and display settings are read from the defaults, written back
 * by their setters and reread when another party changes them.
 */
#include "window/StudioView3.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStandardPaths>

#include <algorithm>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "core/StartMarks.h"
#include "document/Opus.h"
#include "engine/Resources.h"
#include "frame/Language.h"
#include "frame/NextFrame.h"
#include "frame/PreferenceHistory3.h"
#include "frame/StudioLanguage.h"
#include "frame/StudioSkin.h"
#include "frame/WindowShell3.h"
#include "stage/DemoSongs.h"
#include "stage/SongJson.h"
#include "stage/Studio.h"
#include "tools/StudioTool3.h"
#include "window/Routing3.h"

namespace quillmar::window {

namespace {

using tools::StudioRequest3;
using tools::StudioTool3;
using Surface = tools::StudioRouting3::Surface;
using K = StudioRequest3::Kind;
using D = tools::StudioDestination3::Kind;

// The zoom and folded keys go through sceneKey() wherever they are read or written; the other keys
// are used as they stand. A reader and a setter must agree on this, or a stored value would never
// be found again.
constexpr std::string_view desktopKey = "studio.layout.desktop";
constexpr std::string_view wideKey = "studio.layout.panorama";
constexpr std::string_view phoneKey = "studio.layout.narrow";
constexpr std::string_view tightKey = "studio.layout.tightRows";
constexpr std::string_view slimKey = "studio.layout.slimMixer";
constexpr std::string_view pairedKey = "studio.layout.paired";
constexpr std::string_view tipsKey = "studio.showTips";
constexpr std::string_view introKey = "studio.duet.introDismissed";
constexpr std::string_view zoomKey = "studio.timeline.zoom";
constexpr std::string_view foldedKey = "studio.layout.folded";

// Scene-storage fields live in the settings under the window's identifier.
std::string sceneKey(std::string_view key) {
    return frame::sceneKey(StudioView3::windowIdentifier, key);
}

// A stored value of the wrong type reads as the default.
bool readBool(const platform::Defaults& d, std::string_view key, bool fallback) {
    const auto v = d.object(key);
    return v && std::holds_alternative<bool>(*v) ? std::get<bool>(*v) : fallback;
}
// A whole number may be stored as an integer, so that type is accepted too and widened: an integer
// 300 reads as 300.0. A missing value or one of another type gives the fallback.
double readNumber(const platform::Defaults& d, std::string_view key, double fallback) {
    const auto v = d.object(key);
    if (v && std::holds_alternative<double>(*v)) return std::get<double>(*v);
    if (v && std::holds_alternative<std::int64_t>(*v)) return static_cast<double>(std::get<std::int64_t>(*v));
    return fallback;
}
// Stricter than readNumber(): a value stored as the double 2.0 does not count as an integer and
// gives the fallback.
int readInt(const platform::Defaults& d, std::string_view key, int fallback) {
    const auto v = d.object(key);
    return v && std::holds_alternative<std::int64_t>(*v) ? static_cast<int>(std::get<std::int64_t>(*v)) : fallback;
}

// The length is passed along because a string_view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// Starts with neither studio nor desk; setStudioObject() and setDesk() supply them later. Until
// then navigationReady() is false and requests do nothing.
StudioView3::StudioView3(QObject* parent) : StudioView3(nullptr, nullptr, platform::defaults(), parent) {}

StudioView3::StudioView3(stage::Studio* studio, std::shared_ptr<desk::Desk3> desk, platform::Defaults& defaults,
                         QObject* parent)
    : MenuTargetSource3(parent), studio_(studio), defaults_(&defaults), scoreCommands_(this),
      patterns_(makePatternDrafts()) {
    // Builds the score's edit target on demand from the desk held at that moment. Its condition
    // holds a QPointer, so a target that outlives this view reads as not editable instead of
    // touching a destroyed object. Editing is also off while a sheet is open.
    scoreCommands_.make = [this] {
        QPointer<StudioView3> self(this);
        return document::EditTarget3::score(desk_, [self] { return self && self->navigationReady() && !self->sheet(); },
                                            [] {});
    };
    connect(this, &StudioView3::stateChanged, &scoreCommands_, &frame::EditSource3::editTargetChanged);
    readDefaults();
    // store() announces its own writes through this same signal. The storing_ flag skips the
    // reread in that case; otherwise a write that failed would at once bring back the old stored
    // value over the new one.
    connect(&frame::SettingChanges3::shared(), &frame::SettingChanges3::changed, this, [this] {
        if (!storing_) readDefaults();
    });
    connect(this, &StudioView3::stateChanged, this, &MenuTargetSource3::menuTargetChanged);
    watchStudio();
    setDesk(std::move(desk));
}

StudioView3::~StudioView3() = default;

// Assigns the fields directly instead of calling the setters, which would write the values back
// and announce them again. A signal goes out only for a group that really changed, so a change to
// an unrelated setting causes no new layout.
void StudioView3::readDefaults() {
    const platform::Defaults& d = *defaults_;
    const auto raw = d.string(frame::skinKey);
    // A missing skin and an unknown name both end as the default skin.
    const auto skin = raw ? frame::parseSkin(*raw) : std::nullopt;
    const QString skinNow = q(frame::rawValue(skin.value_or(frame::defaultSkin)));
    if (skinNow != skin_) {
        skin_ = skinNow;
        emit skinChanged();
    }
    // The six layout values share one signal, so they are compared as a tuple: two heights
    // changing together give one layoutChanged.
    const auto before = std::tuple(desktopHeight_, wideHeight_, phoneHeight_, compactRows_, slimMixer_, paired_);
    desktopHeight_ = readNumber(d, desktopKey, 0);
    wideHeight_ = readNumber(d, wideKey, 0);
    phoneHeight_ = readNumber(d, phoneKey, 0);
    compactRows_ = readBool(d, tightKey, false);
    slimMixer_ = readBool(d, slimKey, true);
    paired_ = readBool(d, pairedKey, true);
    if (before != std::tuple(desktopHeight_, wideHeight_, phoneHeight_, compactRows_, slimMixer_, paired_))
        emit layoutChanged();
    const bool tips = readBool(d, tipsKey, true);
    if (tips != showTips_) {
        showTips_ = tips;
        emit showTipsChanged();
    }
    const bool intro = readBool(d, introKey, false);
    if (intro != dismissedIntro_) {
        dismissedIntro_ = intro;
        emit dismissedIntroChanged();
    }
    const int zoom = readInt(d, sceneKey(zoomKey), 1);
    if (zoom != zoom_) {
        zoom_ = zoom;
        emit zoomChanged();
    }
    const bool folded = readBool(d, sceneKey(foldedKey), false);
    if (folded != folded_) {
        folded_ = folded;
        emit foldedChanged();
    }
}

// The setters assign their field before calling this, so a failed write leaves the new value in
// place. The shared signal is sent even then. Other views have their own storing_ flag and reread
// the settings when it arrives.
void StudioView3::store(std::string_view key, platform::DefaultsValue value) {
    storing_ = true;
    try {
        defaults_->set(key, std::move(value));
    } catch (const std::exception&) {
        // A setting that cannot be stored keeps its value for this run.
    }
    emit frame::SettingChanges3::shared().changed(q(key));
    storing_ = false;
}

// ---- Hand-over ----------------------------------------------------------------------------------------

QObject* StudioView3::studioObject() const { return studio_.data(); }

// An object of another type casts to null and so clears the studio. If the take sheet is already
// open, takeAtOpening_ is read again, because the earlier answer belonged to the previous studio.
void StudioView3::setStudioObject(QObject* studio) {
    auto* stage = qobject_cast<stage::Studio*>(studio);
    if (stage == studio_) return;
    studio_ = stage;
    if (sheet() == desk::Sheet3::take) takeAtOpening_ = hasTake();
    watchStudio();
    emit studioChanged();
    emit stateChanged();
}

// lastSheet_ and lastTab_ are seeded from the new desk, so its first signals are compared with its
// own state and not with the old desk's. A desk that arrives on tab 3 therefore does not unfold
// the editor area. The signals come last, when listeners can read consistent state.
void StudioView3::setDesk(std::shared_ptr<desk::Desk3> desk) {
    if (desk == desk_) return;
    desk_ = std::move(desk);
    watchDesk();
    lastSheet_ = desk_ ? desk_->sheet() : std::nullopt;
    lastTab_ = desk_ ? desk_->tab() : 0;
    takeAtOpening_ = hasTake();
    emit deskChanged();
    emit stateChanged();
}

void StudioView3::watchDesk() {
    // The old links are dropped before the null check, so a desk that was replaced by none can no
    // longer send signals here.
    for (const auto& c : deskWatch_) disconnect(c);
    deskWatch_.clear();
    if (!desk_) return;
    desk::Desk3* d = desk_.get();
    auto state = [this] { emit stateChanged(); };
    for (auto signal : {&desk::Desk3::sessionChanged, &desk::Desk3::errorChanged, &desk::Desk3::playingChanged,
                        &desk::Desk3::savingChanged, &desk::Desk3::importingChanged, &desk::Desk3::modalChanged})
        deskWatch_ << connect(d, signal, this, state);
    deskWatch_ << connect(&d->presentation(), &desk::DeskPresentation3::renderingChanged, this, state);
    deskWatch_ << connect(d, &desk::Desk3::sheetChanged, this, &StudioView3::onSheetChanged);
    deskWatch_ << connect(d, &desk::Desk3::tabChanged, this, [this] {
        // Showing another editor unfolds the editor area.
        const int now = desk_->tab();
        // Comparing with lastTab_ keeps a repeated signal from unfolding: with lastTab_ at 2, a
        // signal for tab 2 leaves the area folded, while one for tab 4 opens it.
        if (now != lastTab_) setFolded(false);
        lastTab_ = now;
    });
}

void StudioView3::watchStudio() {
    for (const auto& c : studioWatch_) disconnect(c);
    studioWatch_.clear();
    if (!studio_) return;
    auto state = [this] { emit stateChanged(); };
    // navigationReady() depends on producing() and hasTake() on the last take, so a change in
    // either has to reach whoever reads the routing.
    studioWatch_ << connect(studio_, &frame::Studio::producingChanged, this, state);
    studioWatch_ << connect(studio_, &frame::Studio::stageChanged, this, state);
    studioWatch_ << connect(studio_, &stage::Studio::lastTakeChanged, this, state);
}

// ---- Fields -------------------------------------------------------------------------------------------

void StudioView3::setSkin(const QString& raw) {
    // The name is parsed and then written back in its raw form, so what is stored can be read
    // again by readDefaults(). An unknown name changes nothing.
    const auto skin = frame::parseSkin(raw.toStdString());
    if (!skin) return;
    const QString now = q(frame::rawValue(*skin));
    if (now == skin_) return;
    skin_ = now;
    store(frame::skinKey, std::string(frame::rawValue(*skin)));
    emit skinChanged();
}

void StudioView3::setPhase(int phase) {
    if (phase == phase_) return;
    phase_ = phase;
    // Going to the background stops project playback; going inactive alone does not.
    if (phase == background && desk_) desk_->stop();
    emit phaseChanged();
}

void StudioView3::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    emit nameChanged();
}

// 0 means no rename is open, 1 the project's title and 2 the focused track. A value other than 0
// closes navigationReady(), which is why stateChanged is sent as well.
void StudioView3::setRename(int rename) {
    if (rename == rename_) return;
    rename_ = rename;
    emit renameChanged();
    emit stateChanged();
}

void StudioView3::setZoom(int zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    store(sceneKey(zoomKey), static_cast<std::int64_t>(zoom));
    emit zoomChanged();
}

// Defines a setter for a persisted field. The order matters: the equality check stops feedback
// from bindings, the field is set before the write so that it survives a failed one, and the
// view's signal comes last. decltype keeps the stored type equal to the one readDefaults() asks
// for.
#define QUILLMAR_STORED(setter, field, key, signal)   \
    void StudioView3::setter(decltype(field) value) { \
        if (value == field) return;                   \
        field = value;                                \
        store(key, value);                            \
        emit signal();                                \
    }

QUILLMAR_STORED(setDesktopHeight, desktopHeight_, desktopKey, layoutChanged)
QUILLMAR_STORED(setWideHeight, wideHeight_, wideKey, layoutChanged)
QUILLMAR_STORED(setPhoneHeight, phoneHeight_, phoneKey, layoutChanged)
QUILLMAR_STORED(setCompactRows, compactRows_, tightKey, layoutChanged)
QUILLMAR_STORED(setSlimMixer, slimMixer_, slimKey, layoutChanged)
QUILLMAR_STORED(setPaired, paired_, pairedKey, layoutChanged)
QUILLMAR_STORED(setShowTips, showTips_, tipsKey, showTipsChanged)
QUILLMAR_STORED(setDismissedIntro, dismissedIntro_, introKey, dismissedIntroChanged)
#undef QUILLMAR_STORED

void StudioView3::setFolded(bool on) {
    // showTab() and onSheetChanged() call this whether or not the state differs, so the early
    // return is what spares a settings write each time.
    if (on == folded_) return;
    folded_ = on;
    store(sceneKey(foldedKey), on);
    emit foldedChanged();
}

// The same pattern for fields that live only in memory: nothing is written to the settings, and a
// new view starts from their initial values.
#define QUILLMAR_FIELD(setter, field, signal)         \
    void StudioView3::setter(decltype(field) value) { \
        if (value == field) return;                   \
        field = value;                                \
        emit signal();                                \
    }

QUILLMAR_FIELD(setMaximized, maximized_, maximizedChanged)
QUILLMAR_FIELD(setDrag, drag_, dragChanged)
QUILLMAR_FIELD(setDetails, details_, detailsChanged)
QUILLMAR_FIELD(setEditing, editing_, editingChanged)
QUILLMAR_FIELD(setTipOpen, tipOpen_, tipOpenChanged)
QUILLMAR_FIELD(setFirstDuet, firstDuet_, firstDuetChanged)
#undef QUILLMAR_FIELD

void StudioView3::setPendingDelete(bool on) {
    // Opens or closes the removal confirmation. While it is open navigationReady() is false, so
    // stateChanged has to go out in both directions.
    if (on == pendingDelete_) return;
    pendingDelete_ = on;
    emit pendingDeleteChanged();
    emit stateChanged();
}

QSizeF StudioView3::coveredSize() const {
    // No covered size gives a default QSizeF, which Qt treats as invalid (-1 by -1), so it differs
    // from a real size of zero.
    return coveredSize_ ? QSizeF(coveredSize_->width, coveredSize_->height) : QSizeF();
}

// ---- Derived ------------------------------------------------------------------------------------------

bool StudioView3::navigationReady() const {
    // The gate in front of requests. An error text that is still showing, an open rename or a
    // pending removal closes it, as do importing and saving. An open sheet does not, so callers
    // that need the bare arrangement test sheet() themselves. When this is true, studio_ and desk_
    // are both set, and callers rely on that.
    return studio_ && studio_->producing() && desk_ && !desk_->importing() && !desk_->saving() &&
           desk_->error().empty() && rename_ == 0 && !pendingDelete_;
}

std::optional<desk::Sheet3> StudioView3::sheet() const { return desk_ ? desk_->sheet() : std::nullopt; }

QString StudioView3::cardValue() const {
    const auto c = card(sheet());
    return c ? q(desk::raw(*c)) : QString();
}

bool StudioView3::coversDeskValue() const { return coversDesk(sheet()); }

QString StudioView3::modalSheetValue() const {
    const auto m = modalSheet(sheet());
    return m ? q(desk::raw(*m)) : QString();
}

QStringList StudioView3::symbols() const {
    QStringList out;
    // The icons follow the order of tools::editors, so a position in this list matches the same
    // position there.
    for (StudioTool3 t : tools::editors) out << q(tools::copy(t).icon);
    return out;
}

bool StudioView3::hasTake() const { return studio_ && studio_->lastTake().has_value(); }

bool StudioView3::stageReady() const { return studio_ && studio_->readyForPractice(); }

bool StudioView3::patternButton() const {
    if (!desk_) return false;
    const document::Opus& project = desk_->session().current().score;
    // patternProject_ holds a single id, that of the project last opened in the pattern workspace.
    // Opening another one there makes the first lose its button, unless it carries a
    // strudelOriginal.
    return patternProject_ == q(project.id.text()) || project.strudelOriginal.has_value();
}

// Maps the window's state to a surface: no sheet gives arrangement, the tools sheet gives
// directory, and any other sheet, or a closed gate, stays blocked. It is computed anew on each
// call, so a result kept across a change of sheet is out of date.
tools::StudioRouting3 StudioView3::routing() const {
    Surface surface = Surface::blocked;
    if (navigationReady()) {
        const auto s = sheet();
        if (!s) surface = Surface::arrangement;
        else if (*s == desk::Sheet3::tools) surface = Surface::directory;
    }
    if (!desk_) return tools::StudioRouting3{};
    return window::routing(*desk_, surface, hasTake(), stageReady());
}

std::optional<StudioMenuTarget3> StudioView3::menuTarget() {
    const tools::StudioRouting3 policy = routing();
    if (policy.surface == Surface::blocked) return std::nullopt;
    // The callbacks may be run after the view is gone, hence the guarded pointer. The policy is a
    // snapshot, but chooseTool() works out the routing again, so an entry picked from an outdated
    // menu is still checked.
    QPointer<StudioView3> self(this);
    return StudioMenuTarget3{policy,
                             [self] {
                                 if (self) self->openDirectory();
                             },
                             [self](StudioTool3 t) {
                                 if (self) self->chooseTool(StudioRequest3::open(t));
                             }};
}

// ---- The request path ---------------------------------------------------------------------------------

void StudioView3::perform(const QString& request) {
    if (auto r = StudioRequest3::parse(request.toStdString())) perform(*r);
}

void StudioView3::chooseTool(const QString& request) {
    if (auto r = StudioRequest3::parse(request.toStdString())) chooseTool(*r);
}

void StudioView3::perform(const StudioRequest3& request) {
    // Runs only on the bare arrangement, so chooseTool() has to close the directory before it
    // calls this. Passing the gate also means desk_ is set, and the code below uses it without
    // another check.
    if (!navigationReady() || sheet()) return;
    if (auto refusal = routing().rejection(request)) {
        desk_->setHint(*refusal);
        return;
    }
    const document::Opus& project = desk_->session().current().score;
    const int count = static_cast<int>(project.parts->size());
    const int index = desk_->index();
    switch (request.kind) {
        case K::project:
            if (request.action == tools::ProjectAction3::rename) editName(1);
            else projectAction(request.action);
            return;
        case K::tool: openTool(request.tool); return;
        case K::add: {
            desk_->add(request.instrument);
            // Shows the editor only if a track was really added, and reads the score again for the
            // new count. With 3 tracks before, a count of 4 opens tab 4 for instrument 4 and tab 0
            // for others; a count still at 3 leaves the editor alone.
            if (static_cast<int>(desk_->session().current().score.parts->size()) > count)
                showTab(request.instrument == 4 ? 4 : 0);
            return;
        }
        case K::export_: desk_->bounce(request.format); return;
        case K::duplicate: {
            if (index < 0 || index >= count) return;
            const auto& parts = *project.parts;
            // The copy is named as the window shows its source, numbered past every name already shown.
            std::vector<std::string> shown;
            for (const auto& part : parts) shown.push_back(frame::label(part.name));
            document::Part3 copy = parts[static_cast<std::size_t>(index)].duplicate();
            copy.name = document::copyName(frame::label(parts[static_cast<std::size_t>(index)].name), shown);
            desk_->append(std::move(copy));
            return;
        }
        case K::rename: editName(2); return;
        case K::up:
        case K::down: {
            const int other = request.kind == K::up ? index - 1 : index + 1;
            // Moving past either end does nothing: up from index 0 gives -1, and down from index 2
            // of 3 tracks gives 3. Both are turned away before the indexes are cast to an unsigned
            // type.
            if (index < 0 || index >= count || other < 0 || other >= count) return;
            // The swap is made on a copy of the project, which is then installed as a whole, so
            // the desk's current score is not edited in place.
            document::Opus copy = project;
            auto& parts = copy.parts.edit();
            std::swap(parts[static_cast<std::size_t>(index)], parts[static_cast<std::size_t>(other)]);
            desk_->install(std::move(copy));
            return;
        }
        case K::remove:
            // The last remaining track cannot be removed. This only opens the confirmation;
            // confirmRemove() does the dropping.
            if (count >= 2) setPendingDelete(true);
            return;
    }
}

// The handler for tabChanged unfolds the editor only when the tab differs from the last one. The
// explicit setFolded(false) covers a request for the tab that is already selected but folded away.
void StudioView3::showTab(int tab) {
    desk_->setTab(tab);
    setFolded(false);
    setEditing(true);
}

void StudioView3::openTool(StudioTool3 tool) {
    const tools::StudioDestination3 to = tools::destination(tool);
    switch (to.kind) {
        case D::sheet:
            desk_->stop();
            desk_->setSheet(to.sheet);
            return;
        case D::tab: showTab(to.tab); return;
        case D::instruments: {
            const auto& parts = *desk_->session().current().score.parts;
            const int index = desk_->index();
            // With no valid focused track, instrument 0 is passed, so the instrument window opens
            // even for an empty project.
            const std::int64_t instrument =
                index >= 0 && index < static_cast<int>(parts.size()) ? parts[static_cast<std::size_t>(index)].instrument : 0;
            if (studio_) studio_->openInstruments(instrument);
            return;
        }
        case D::earPractice:
            if (studio_) studio_->openPianoPractice(false);
            return;
        case D::patternWorkspace: {
            // The drafts open on this project at the current bar, so the workspace starts on them.
            patterns_.load(desk_->session().current().score, desk_->bar());
            const QString id = q(desk_->session().current().score.id.text());
            // patternButton() compares this id with the current project, so a new id also sends
            // stateChanged. Opening the same project again sends neither signal.
            if (id != patternProject_) {
                patternProject_ = id;
                emit patternProjectChanged();
                emit stateChanged();
            }
            desk_->stop();
            desk_->setSheet(desk::Sheet3::strudel);
            return;
        }
        case D::settings:
            // A handler given to the view takes precedence; without one the settings window is
            // opened through the window registry.
            if (openSettings_) openSettings_();
            else frame::WindowRegistry3::shared().open(QStringLiteral("settings"));
            return;
        case D::importAudio:
            showTab(4);
            // The kind is set before the importing flag, so whoever reacts to importingChanged
            // already finds it. The flag closes navigationReady() until importFinished() clears
            // it.
            desk_->kind = "clip";
            desk_->setImporting(true);
            return;
        case D::openProject:
            desk_->kind = "project";
            desk_->setImporting(true);
            return;
        case D::saveVersion:
            if (desk_->vault()) desk_->save(true, false, false);
            return;
        // A submenu has no destination of its own, so choosing it changes nothing here.
        case D::submenu: return;
    }
}

// Builds the new project completely before handing it to replaceProject(). A missing demo or
// unreadable data therefore throws while the current project is still in place, and the handler
// turns the exception into the desk's error text.
void StudioView3::projectAction(tools::ProjectAction3 action) {
    try {
        document::Opus next;
        switch (action) {
            // A blank project is the default-constructed Opus declared above, so nothing needs to
            // be filled in.
            case tools::ProjectAction3::blank: break;
            case tools::ProjectAction3::rename: return;
            case tools::ProjectAction3::copyStage:
                if (!studio_) return;
                next = document::Opus::from(studio_->song());
                break;
            case tools::ProjectAction3::jiangyue: next = desk_->demo(); break;
            case tools::ProjectAction3::canon: next = document::Opus::from(stage::canon()); break;
            case tools::ProjectAction3::jade: {
                const auto path = (resources_ ? *resources_ : engine::Resources::main()).find("Jade", "json");
                if (!path) throw Failure(tr2("找不到示范作品「玉阶听泉」", "The demo Jade Steps is missing"));
                const Bytes data = Files3::read(*path);
                next = document::Opus::from(stage::read(data.view()));
                break;
            }
        }
        desk_->replaceProject(std::move(next));
    } catch (const std::exception& error) {
        desk_->setError(describeFailure(error, false));
    }
}

// The request is judged while the directory is still open, so a refused choice leaves the
// directory in place with the hint set. An accepted one closes the directory first, because
// perform() returns at once while any sheet is showing.
void StudioView3::chooseTool(const StudioRequest3& request) {
    const tools::StudioRouting3 policy = routing();
    if (policy.surface == Surface::blocked) return;
    if (auto refusal = policy.rejection(request)) {
        desk_->setHint(*refusal);
        return;
    }
    if (policy.surface == Surface::directory) desk_->setSheet(std::nullopt);
    perform(request);
}

void StudioView3::openDirectory() {
    if (!desk_) return;
    // Works as a toggle: an open directory closes, and the bare arrangement opens it. With any
    // other sheet up, or with the gate closed, neither branch applies.
    if (routing().surface == Surface::directory) desk_->setSheet(std::nullopt);
    else if (navigationReady() && !sheet()) desk_->setSheet(desk::Sheet3::tools);
}

bool StudioView3::earPracticeOffered() const {
    // On the learn sheet routing() uses the blocked surface, so only its practiceReady flag is
    // read here.
    return navigationReady() && sheet() == desk::Sheet3::learn && routing().practiceReady;
}

void StudioView3::earPracticeFromLearning() {
    // The offer requires the learn sheet to be open, so it is tested before that sheet is closed.
    // The practice is opened with true here, whereas openTool() passes false.
    if (!earPracticeOffered()) return;
    desk_->setSheet(std::nullopt);
    if (studio_) studio_->openPianoPractice(true);
}

// ---- Rename -------------------------------------------------------------------------------------------

void StudioView3::editName(int selector) {
    if (!desk_) return;
    const document::Opus& project = desk_->session().current().score;
    std::string stored;
    if (selector == 1) {
        stored = project.title;
    } else {
        const int index = desk_->index();
        if (index < 0 || index >= static_cast<int>(project.parts->size())) return;
        stored = (*project.parts)[static_cast<std::size_t>(index)].name;
    }
    // The field starts on the name as the window shows it: a stored Chinese name in its English label.
    shownName_ = QString::fromStdString(frame::label(stored, frame::StudioLanguage::shared().english()));
    // The name is filled in before the selector is set, so a dialog that opens on renameChanged
    // already finds its text. shownName_ keeps the same text for commitRename() to compare with.
    setName(shownName_);
    setRename(selector);
}

void StudioView3::commitRename() {
    if (!desk_ || name_.isEmpty() || rename_ == 0) return;
    // The shown name confirmed as it was keeps the stored one, which may be the Chinese behind a label.
    if (name_ == shownName_) return;
    // A title change installs a copy of the whole project, while a track change applies a copy of
    // that one part. The track is looked up by the desk's index again, with the range checked
    // anew.
    if (rename_ == 1) {
        document::Opus copy = desk_->session().current().score;
        copy.title = name_.toStdString();
        desk_->install(std::move(copy));
        return;
    }
    const auto& parts = *desk_->session().current().score.parts;
    const int index = desk_->index();
    if (index < 0 || index >= static_cast<int>(parts.size())) return;
    document::Part3 part = parts[static_cast<std::size_t>(index)];
    part.name = name_.toStdString();
    desk_->apply(part);
}

// Setting the selector to 0 reopens navigationReady(). Done at once, it could make commitRename()
// see 0 and drop the typed name.
void StudioView3::renameDismissed() {
    // Queued, so the alert's buttons still read the selector first.
    QMetaObject::invokeMethod(this, [self = QPointer<StudioView3>(this)] {
        if (self) self->setRename(0);
    }, Qt::QueuedConnection);
}

// ---- The body's handlers ------------------------------------------------------------------------------

void StudioView3::appeared() {
    const auto entry = consumeEntry_ ? consumeEntry_() : std::nullopt;
    if (!entry) return;
    // An entry that names a tool runs it directly; one without a tool opens the directory instead.
    if (entry->tool) perform(StudioRequest3::open(*entry->tool));
    else openDirectory();
}

void StudioView3::setPainted(bool on) {
    if (!on || painted_) return;
    painted_ = true;
    emit paintedChanged();
}

// Sets painted_ now and readable_ one frame later, each once. Without a window there is no frame
// to wait for, so readable_ follows immediately. Otherwise the update is queued on the application
// object, so it runs from that object's event loop and not inside the frame callback.
void StudioView3::paintedIn(QQuickWindow* window) {
    if (painted_) return;
    setPainted(true);
    QPointer<StudioView3> self(this);
    const auto read = [self] {
        if (!self || self->readable_) return;
        self->readable_ = true;
        emit self->readableChanged();
    };
    if (!window) return read();
    frame::atNextFrame(window, [read] {
        startMarks::mark("readable");
        QMetaObject::invokeMethod(QCoreApplication::instance(), read, Qt::QueuedConnection);
    });
}

void StudioView3::disappeared() {
    // The drafts are written before the desk is checked, so they are kept even when no desk is
    // set.
    patterns_.flush();
    if (!desk_) return;
    desk_->stop();
    const bool producing = studio_ && studio_->producing();
    // The last two arguments are opposites: (false, true, false) while the studio is producing,
    // and (false, false, true) when it is not or when there is no studio.
    desk_->save(false, producing, !producing);
}

void StudioView3::contentSize(double width, double height) { size_ = Size3{width, height}; }

bool StudioView3::landscape(double width, double height) const {
    // While a covered size is held, it decides the orientation in place of the live size. With
    // 1200 by 700 held, a call with 700 by 900 is still answered for 1200 by 700.
    const Size3 used = coveredSize_.value_or(Size3{width, height});
    return window::landscape(used);
}

void StudioView3::onSheetChanged() {
    const auto now = sheet();
    // However the workspace closed, its drafts are written.
    if (lastSheet_ == desk::Sheet3::strudel && now != desk::Sheet3::strudel) patterns_.flush();
    // Taken only on entering the take sheet, so a take recorded while the sheet is open can be
    // told from one that was there before.
    if (now == desk::Sheet3::take && lastSheet_ != desk::Sheet3::take) takeAtOpening_ = hasTake();
    // sheetChanged() works out the next state from these values, with an empty learning base
    // passed as none. The results then go through the setters, so folded and dismissedIntro also
    // reach the settings when they differ.
    SheetState3 state{folded_, dismissedIntro_, firstDuet_,
                      learningBase_.isEmpty() ? std::nullopt : std::optional<std::string>(learningBase_.toStdString()),
                      coveredSize_};
    const SheetState3 next = sheetChanged(state, lastSheet_, now, size_, desk_->tab(),
                                          desk_->session().controlRevision().text());
    // Updated after the comparisons above but before any signal below goes out, so a sheet change
    // made by a listener is compared with this sheet and not with the one before it.
    lastSheet_ = now;
    setFolded(next.folded);
    setDismissedIntro(next.dismissedIntro);
    setFirstDuet(next.firstDuet);
    const QString base = next.learningBase ? QString::fromStdString(*next.learningBase) : QString();
    if (base != learningBase_) {
        learningBase_ = base;
        emit learningBaseChanged();
    }
    if (next.coveredSize != coveredSize_) {
        coveredSize_ = next.coveredSize;
        emit coveredSizeChanged();
    }
    emit stateChanged();
}

void StudioView3::scrimTapped() {
    if (desk_) desk_->setSheet(scrimTap(sheet()));
}

void StudioView3::writeModalSheet(const QString& value) {
    if (!desk_) return;
    // An empty value means the modal sheet was dismissed and is passed on as no sheet.
    // modalWrite() also gets the current sheet and decides what the desk is told.
    const auto written = value.isEmpty() ? std::nullopt : desk::parseSheet3(value.toStdString());
    desk_->setSheet(modalWrite(sheet(), written));
}

void StudioView3::leavePatterns() {
    // Runs whichever sheet is open. Closing the workspace below also reaches onSheetChanged(),
    // which flushes again.
    patterns_.flush();
    if (desk_ && desk_->sheet() == desk::Sheet3::strudel) desk_->setSheet(std::nullopt);
}

void StudioView3::closeSheet() {
    if (desk_ && desk_->sheet()) desk_->setSheet(std::nullopt);
}

// A snapshot of the desk taken when a sheet opens: revision, cursor, bar and index do not follow
// later changes. The objects are plain pointers, so the map keeps neither the desk nor the view
// alive.
QVariantMap StudioView3::sheetStart() const {
    if (!desk_) return {};
    return {{"desk", QVariant::fromValue<QObject*>(desk_.get())},
            {"studio", QVariant::fromValue<QObject*>(studio_.data())},
            {"view", QVariant::fromValue<QObject*>(const_cast<StudioView3*>(this))},
            {"revision", desk_->scoreRevisionText()},
            {"cursor", desk_->session().current().at},
            {"bar", desk_->bar()},
            {"index", desk_->index()},
            {"byBar", false},
            {"failure", QString()}};
}

QString StudioView3::focusIdentity() const {
    return desk_ ? QString::fromStdString(desk_->session().current().focus.text()) : QString();
}

QVariantMap StudioView3::learningStart() const {
    if (!desk_) return {};
    // The track the desk's readers mean: the focused one, else the first.
    const auto& parts = *desk_->session().current().score.parts;
    const int k = desk_->index();
    // With no valid track the instrument is -1, which keeps "none" apart from instrument 0.
    const int instrument =
        k >= 0 && k < static_cast<int>(parts.size()) ? static_cast<int>(parts[static_cast<std::size_t>(k)].instrument) : -1;
    return {{"device", desk_->deviceValue()},
            {"relatedTab", desk_->tab()},
            {"relatedInstrument", instrument},
            {"firstDuet", firstDuet_}};
}

void StudioView3::openLearningPiece(const QString& json) {
    if (!desk_ || sheet() != desk::Sheet3::learn || !studio_ || !studio_->producing()) return;
    try {
        // The text is parsed before anything closes, so a piece that cannot be read leaves the
        // learn sheet open and sets the error.
        openLearningPiece(document::Opus::read(json.toStdString()));
    } catch (const std::exception& error) {
        desk_->setError(describeFailure(error, false));
    }
}

void StudioView3::openLearningPiece(document::Opus piece) {
    // The same test as in the text form, because this overload can be called directly with a
    // finished piece.
    if (!desk_ || sheet() != desk::Sheet3::learn || !studio_ || !studio_->producing()) return;
    // Closing the card clears the learning base, so it is taken first.
    const std::optional<Uuid> base = learningBase_.isEmpty() ? std::nullopt : Uuid::parse(learningBase_.toStdString());
    desk_->setSheet(std::nullopt);
    desk_->openPracticeCopy(std::move(piece), base);
}

void StudioView3::confirmRemove() {
    setPendingDelete(false);
    if (desk_) desk_->drop();
}

void StudioView3::importFinished(const QString& path, const QString& failure) {
    if (!desk_) return;
    // Cleared before the outcomes are told apart, so a failure, a cancelled choice and a file all
    // end the import. An empty path without a failure counts as cancelled and shows no message.
    desk_->setImporting(false);
    if (!failure.isEmpty()) {
        desk_->setError(failure.toStdString());
        return;
    }
    if (path.isEmpty()) return;
    try {
        desk_->load(std::filesystem::path(path.toStdString()));
    } catch (const std::exception& error) {
        desk_->setError(describeFailure(error, false));
    }
}

void StudioView3::exportFinished(const QString& fileName, const QString& failure) {
    if (!desk_) return;
    // A failure outranks a file name. When both are empty the export was cancelled, and only the
    // cleanup below runs. As an example, "Song.wav" with the notice "Two tracks skipped" gives
    // "Exported Song.wav. Two tracks skipped" in English.
    if (failure.isEmpty() && !fileName.isEmpty()) {
        const bool english = studio_ && studio_->enMode();
        std::string hint = (english ? std::string("Exported ") : std::string("已导出 ")) + fileName.toStdString();
        // What the writer left out of the file is said with it, never dropped without a word.
        if (!desk_->exportNotice.empty()) hint += (english ? ". " : "。") + desk_->exportNotice;
        desk_->setHint(std::move(hint));
    } else if (!failure.isEmpty()) {
        desk_->setError(failure.toStdString());
    }
    // The pending export goes either way: back to empty data.
    desk_->exportNotice.clear();
    // The output is emptied before the saving flag drops, so listeners to savingChanged no longer
    // find the finished export's data.
    desk_->setOutput(desk::ExportFile3{});
    desk_->setSaving(false);
}

QUrl StudioView3::exportFolder() const {
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void StudioView3::dismissError() {
    // navigationReady() needs an empty error text, so requests are accepted again only after this,
    // provided nothing else holds the gate closed.
    if (desk_) desk_->setError({});
}

}  // namespace quillmar::window
