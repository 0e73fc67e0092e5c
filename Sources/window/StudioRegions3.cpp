/*
 * Answers layout and text questions for the studio window: it gathers state from the view, its
 * desk and the shared language, passes it to StudioLayoutModel or the label helpers, and flattens
 * the results into variant maps and strings. Results are computed anew on each call; the object
 * itself keeps the view pointer, its connections, a revision counter and the accessibility flag.
 * The signals it listens to end in touch, which raises the revision and emits changed. Readers
 * accept a missing view or desk and give a neutral value, and the actions then do nothing.
 */
#include "window/StudioRegions3.h"

#include <algorithm>
#include <cmath>

#include <QQuickItem>
#include <QQuickWindow>

#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "document/EditTarget3.h"
#include "frame/FocusRegistry3.h"
#include "frame/Language.h"
#include "frame/WindowPalette3.h"
#include "frame/StudioLanguage.h"
#include "stage/Studio.h"
#include "tools/StudioTool3.h"
#include "updater/MacRelease3.h"
#include "window/AgentControl3.h"
#include "window/OptionLists3.h"
#include "window/StudioView3.h"
#include "window/ToolDirectoryModel3.h"

namespace quillmar::window {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QVariantList list(const std::vector<int>& values) {
    QVariantList out;
    for (int v : values) out.append(v);
    return out;
}

}  // namespace

StudioRegions3::StudioRegions3(QObject* parent) : QObject(parent) {}

QObject* StudioRegions3::viewObject() const { return view_.data(); }

// The counter moves before the signal, so a handler of changed already sees the new revision.
void StudioRegions3::touch() {
    ++revision_;
    emit changed();
}

void StudioRegions3::setViewObject(QObject* object) {
    // An object of another type becomes null here and clears the view, as passing null does.
    auto* view = qobject_cast<StudioView3*>(object);
    if (view == view_) return;
    // links_ holds the view, desk and language connections together, so one pass releases
    // everything tied to the previous view.
    for (const auto& link : links_) disconnect(link);
    links_.clear();
    view_ = view;
    if (view_) {
        // The braced list compiles only while these signals share one signature; a signal with
        // other parameters needs a connect of its own.
        for (auto signal : {&StudioView3::layoutChanged, &StudioView3::foldedChanged, &StudioView3::maximizedChanged,
                            &StudioView3::dragChanged, &StudioView3::dismissedIntroChanged, &StudioView3::skinChanged,
                            &StudioView3::stateChanged, &StudioView3::zoomChanged})
            links_.append(connect(view_, signal, this, &StudioRegions3::touch));
        // Connects to the desk the view has at the time of the call. Either the view or its desk
        // can be missing, and then nothing is added.
        auto follow = [this] {
            if (!view_) return;
            if (auto* desk = view_->desk()) {
                links_.append(connect(desk, &desk::Desk3::sessionChanged, this, &StudioRegions3::touch));
                links_.append(connect(desk, &desk::Desk3::tabChanged, this, &StudioRegions3::touch));
                links_.append(connect(desk, &desk::Desk3::hintChanged, this, &StudioRegions3::touch));
                links_.append(connect(desk, &desk::Desk3::playingChanged, this, &StudioRegions3::touch));
                // A new project clears the reading after the session has changed: the footer follows it.
                links_.append(connect(desk, &desk::Desk3::metersChanged, this, &StudioRegions3::touch));
            }
        };
        // follow is captured by copy because the local goes out of scope when this method returns,
        // long before a later desk change calls it. The new desk is connected first and announced
        // afterwards.
        links_.append(connect(view_, &StudioView3::deskChanged, this, [this, follow] {
            follow();
            touch();
        }));
        // deskChanged reports later changes only, so a desk that is already present has to be
        // picked up here.
        follow();
        links_.append(connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this,
                              &StudioRegions3::touch));
    }
    // Also runs when the view was cleared, so that readers fall back to their empty values.
    touch();
}

void StudioRegions3::setAccessibilityText(bool on) {
    if (on == accessibilityText_) return;
    accessibilityText_ = on;
    touch();
}

// Fills the input in three layers: size, language and accessibility in any case, then the view's
// settings, then what the desk's current score tells. Where a layer is missing, its fields keep
// the defaults of Input. standard(), dock() and setPreference() all start from this, so a field
// added here reaches the three of them.
StudioLayoutModel::Input StudioRegions3::input(double width, double height) const {
    StudioLayoutModel::Input in;
    in.width = width;
    in.height = height;
    in.english = frame::StudioLanguage::shared().english();
    in.accessibilityText = accessibilityText_;
    if (!view_) return in;
    in.slimMixer = view_->slimMixer();
    in.paired = view_->paired();
    in.folded = view_->folded();
    in.maximized = view_->maximized();
    in.desktopHeight = view_->desktopHeight();
    in.wideHeight = view_->wideHeight();
    in.narrowHeight = view_->phoneHeight();
    in.drag = view_->drag();
    in.dismissedIntro = view_->dismissedIntro();
    if (auto* desk = view_->desk()) {
        const auto& score = desk->session().current().score;
        in.tracks = static_cast<int>(score.parts->size());
        in.bars = static_cast<int>(score.bars->size());
        in.tab = desk->tab();
        in.startsFresh = desk->startsFresh();
        // focusedInstrument() gives -1 without a valid focused track, which never equals 4, so the
        // flag is then false.
        in.focusedVoice = focusedInstrument() == 4;
    }
    return in;
}

QString StudioRegions3::arrangement(double width, double height) const {
    return StudioLayoutModel::arrangement(width, height) == StudioLayoutModel::Arrangement::landscape
               ? QStringLiteral("landscape")
               : QStringLiteral("standard");
}

QVariantMap StudioRegions3::standard(double width, double height, double laneShare, double laneNeed) const {
    StudioLayoutModel::Input in = input(width, height);
    // NaN or infinity would spread through the layout arithmetic, so either becomes 0: a share
    // computed as 0.0 / 0.0 arrives as 0, while 0.4 passes unchanged.
    in.laneShare = std::isfinite(laneShare) ? laneShare : 0;
    in.laneNeed = std::isfinite(laneNeed) ? laneNeed : 0;
    const auto s = StudioLayoutModel::standard(in);
    const auto& c = s.classes;
    // The keys are the names the caller looks up, so renaming one here breaks its reader without a
    // compile error. An absent headerToolbarWidth is given as 0.0, which keeps the entry a number.
    return {{"small", c.small},
            {"compact", c.compact},
            {"showBrand", c.showBrand},
            {"wide", c.wide},
            {"ultra", c.ultra},
            {"statusBelow", c.statusBelow},
            {"pairedLayout", c.pairedLayout},
            {"maximizedOpen", c.maximizedOpen},
            {"stripWidth", s.stripWidth},
            {"strips", s.strips},
            {"selected", s.selected},
            {"minimum", s.minimum},
            {"editorHeight", s.editorHeight},
            {"liveHeight", s.liveHeight},
            {"pairedWidth", s.pairedWidth},
            {"centered", s.centered},
            {"headerToolbarWidth", s.headerToolbarWidth ? *s.headerToolbarWidth : 0.0},
            {"toolbarRow", s.toolbarRow},
            {"toolbarWidth", s.toolbarWidth},
            {"invitation", s.invitation},
            {"laneOverview", s.laneOverview},
            {"editorArea", s.editorArea},
            {"footerBelow", s.footerBelow}};
}

QVariantMap StudioRegions3::landscape(double width, double height) const {
    // Without a desk the layout is worked out for tab 0.
    const int tab = view_ && view_->desk() ? view_->desk()->tab() : 0;
    const auto l = StudioLayoutModel::landscape(width, height, tab);
    return {{"inner", l.inner},
            {"mixerSwitch", l.mixerSwitch},
            {"exports", l.exports},
            {"instrumentsTitle", l.instrumentsTitle},
            {"editorHeight", l.editorHeight}};
}

QVariantMap StudioRegions3::toolbar(double width) const {
    const auto t = StudioLayoutModel::toolbar(width, frame::StudioLanguage::shared().english());
    const int n = tracks();
    const int instrument = focusedInstrument();
    bool units = false;
    if (view_ && view_->desk()) {
        const auto& parts = *view_->desk()->session().current().score.parts;
        // The index is checked against the current parts before use, so an index outside the list
        // leaves units false. For a valid one, either an au or an auInstrument on the track is
        // enough to light the button.
        const int index = view_->desk()->index();
        if (index >= 0 && index < static_cast<int>(parts.size()))
            units = parts[static_cast<std::size_t>(index)].au.has_value() ||
                    parts[static_cast<std::size_t>(index)].auInstrument.has_value();
    }
    // Most entries depend on width and language alone, while loopLit, unitsLit, addTrack and
    // compareRigs follow the score. The test for instrument >= 0 keeps the -1 of a missing track
    // away from comparesRigs.
    return {{"narrow", t.narrow},
            {"wide", t.wide},
            {"spacing", t.spacing},
            {"learnTitle", t.learnTitle},
            {"loop", t.loop},
            {"loopTitle", t.loopTitle},
            {"loopLit", hasLoop()},
            {"trackMenu", t.trackMenu},
            {"blueprintTitle", t.blueprintTitle},
            {"units", t.units},
            {"unitsLit", units},
            {"importAudio", t.importAudio},
            {"versions", t.versions},
            {"redo", t.redo},
            {"zoom", t.zoom},
            {"overflow", t.overflow},
            {"addTrack", StudioLayoutModel::canAddTrack(n)},
            {"compareRigs", instrument >= 0 && StudioLayoutModel::comparesRigs(instrument)}};
}

QVariantMap StudioRegions3::dock(double width, double height, double room) const {
    // "candy" stands in for the skin when there is no view, the same fallback applyChrome uses for
    // a name it cannot parse.
    const auto d =
        StudioLayoutModel::dock(input(width, height), view_ ? view_->skin().toStdString() : "candy", room);
    return {{"budget", d.budget},
            {"rowWidth", d.rowWidth},
            {"tabs", list(d.tabs)},
            {"visible", list(d.visible)},
            {"hidden", list(d.hidden)},
            {"symbols", d.symbols},
            {"mascot", d.mascot},
            {"pairSwitch", d.pairSwitch},
            {"handle", d.handle},
            {"handleEnabled", d.handleEnabled}};
}

QString StudioRegions3::title() const {
    if (!view_ || !view_->desk()) return {};
    // The reference points into the desk's current session, so it is used at once and not kept.
    const std::string& stored = view_->desk()->session().current().score.title;
    return text(frame::label(stored, frame::StudioLanguage::shared().english()));
}

QString StudioRegions3::summary(bool compact) const {
    if (!view_ || !view_->desk()) return {};
    const auto& score = view_->desk()->session().current().score;
    const document::BeatClock3 clock(score.bars);
    // The last of the clock's times serves as the length. The empty check comes first because
    // back() on an empty list is undefined.
    const double length = clock.times().empty() ? 0 : clock.times().back();
    // Prefers the stage's own language flag when there is a stage, unlike title() and the other
    // labels here, which read the shared one.
    const bool english = view_->studio() ? view_->studio()->enMode() : frame::StudioLanguage::shared().english();
    return text(StudioLayoutModel::summary(static_cast<int>(score.parts->size()), static_cast<int>(score.bars->size()),
                                           length, compact, english));
}

// The build as the updater knows it (its release stamp, or the short version marked "-dev"), so the header
// and the Software Update window name the same build.
QString StudioRegions3::studioLabel() const {
    return text(StudioLayoutModel::studioLabel(updater::MacVersion3::installed().text()));
}

QString StudioRegions3::clockText(double seconds) const { return text(StudioLayoutModel::clockText(seconds)); }

QString StudioRegions3::progressText(const QVariant& progress) const {
    // An undefined value from QML arrives as an invalid variant and is shown as progress 0.
    return text(StudioLayoutModel::progressText(progress.isValid() ? progress.toDouble() : 0));
}

QString StudioRegions3::barText() const {
    // The desk counts bars from 0 and the text from 1: bar 7 is passed on as 8, and a missing desk
    // gives 1.
    return text(StudioLayoutModel::barText(view_ && view_->desk() ? view_->desk()->bar() + 1 : 1));
}

QString StudioRegions3::elapsedText() const {
    if (!view_ || !view_->desk()) return text(StudioLayoutModel::clockText(0));
    const auto& snapshot = view_->desk()->session().current();
    // The clock is rebuilt from the bars of the same snapshot as the position, so the two belong
    // to one state of the score.
    return text(StudioLayoutModel::clockText(document::BeatClock3(snapshot.score.bars).seconds(snapshot.at)));
}

QString StudioRegions3::meterText() const {
    if (!view_ || !view_->desk()) return {};
    const auto& bars = *view_->desk()->session().current().score.bars;
    if (bars.empty()) return {};
    // Clamps the bar into the list: with four bars, -1 reads bar 0 and 9 reads bar 3. The max must
    // come before the cast, since a negative number cast to size_t turns huge and would select the
    // last bar. The empty check above keeps size() - 1 from wrapping around.
    const auto& bar = bars[std::min(static_cast<std::size_t>(std::max(view_->desk()->bar(), 0)), bars.size() - 1)];
    return QString::number(bar.n) + "/" + QString::number(bar.d);
}

// Gives the focused track's instrument as a plain number, or -1 without a desk or with an index
// outside the parts. Callers rely on -1 being no instrument: toolbar() tests for it and
// projectMenu() turns it into an empty optional.
int StudioRegions3::focusedInstrument() const {
    if (!view_ || !view_->desk()) return -1;
    const auto& parts = *view_->desk()->session().current().score.parts;
    const int index = view_->desk()->index();
    if (index < 0 || index >= static_cast<int>(parts.size())) return -1;
    return static_cast<int>(parts[static_cast<std::size_t>(index)].instrument);
}

QString StudioRegions3::focusedName() const {
    if (!view_ || !view_->desk()) return {};
    const auto& parts = *view_->desk()->session().current().score.parts;
    const int index = view_->desk()->index();
    if (index < 0 || index >= static_cast<int>(parts.size())) return {};
    return text(frame::label(parts[static_cast<std::size_t>(index)].name, frame::StudioLanguage::shared().english()));
}

QString StudioRegions3::hintText() const {
    if (!view_ || !view_->desk()) return {};
    return text(frame::displayStatus(view_->desk()->shownHint(), frame::StudioLanguage::shared().english()));
}

QString StudioRegions3::metersText() const {
    if (!view_ || !view_->desk()) return {};
    return text(frame::displayStatus(view_->desk()->meters(), frame::StudioLanguage::shared().english()));
}

QVariantMap StudioRegions3::editorTool(int tab) const {
    // tab is a position in tools::editors, the array the studio menu also lists its editors from,
    // so reordering that array changes what each tab shows. A position outside it gives an empty
    // map.
    if (tab < 0 || tab >= static_cast<int>(tools::editors.size())) return {};
    const tools::StudioTool3 tool = tools::editors[static_cast<std::size_t>(tab)];
    const tools::ToolCopy3& copy = tools::copy(tool);
    const bool english = frame::StudioLanguage::shared().english();
    return {{"title", text(std::string(english ? copy.en : copy.zh))},
            {"icon", text(std::string(copy.icon))},
            {"tip", text(tools::tip(tool))}};
}

QStringList StudioRegions3::trackNames() const {
    QStringList names;
    if (!view_ || !view_->desk()) return names;
    // Names follow the order of the parts, so a position in this list is the index focusTrack()
    // expects.
    for (const auto& part : *view_->desk()->session().current().score.parts)
        names.append(text(frame::label(part.name, frame::StudioLanguage::shared().english())));
    return names;
}

bool StudioRegions3::hasLoop() const {
    return view_ && view_->desk() && view_->desk()->session().current().loop.has_value();
}

int StudioRegions3::bars() const {
    // A missing desk counts as one bar, in line with the 1 that barText() shows, while tracks()
    // reports 0.
    return view_ && view_->desk() ? static_cast<int>(view_->desk()->session().current().score.bars->size()) : 1;
}

int StudioRegions3::tracks() const {
    return view_ && view_->desk() ? static_cast<int>(view_->desk()->session().current().score.parts->size()) : 0;
}

void StudioRegions3::setPreference(double width, double height, double value) {
    if (!view_) return;
    // The layout is computed again for this size just to learn which of the three stored heights
    // it uses. Only that one is written, so resizing the editor in a narrow window leaves the wide
    // and desktop heights alone.
    switch (StudioLayoutModel::standard(input(width, height)).preference) {
        case StudioLayoutModel::Preference::narrow: view_->setPhoneHeight(value); break;
        case StudioLayoutModel::Preference::wide: view_->setWideHeight(value); break;
        case StudioLayoutModel::Preference::desktop: view_->setDesktopHeight(value); break;
    }
}

void StudioRegions3::focusTrack(int index) {
    if (!view_ || !view_->desk()) return;
    const auto& parts = *view_->desk()->session().current().score.parts;
    // Rejects a position the current score does not have, for example one from a list drawn before
    // a track was removed.
    if (index < 0 || index >= static_cast<int>(parts.size())) return;
    // The desk takes its focus by part id, so the position is translated here.
    view_->desk()->setFocus(parts[static_cast<std::size_t>(index)].id);
}

QVariantMap StudioRegions3::scoreTarget() {
    // Without a view the map holds the two flags only, so a reader must expect the titles to be
    // undefined.
    if (!view_) return {{"canUndo", false}, {"canRedo", false}};
    const document::EditTarget3 target = view_->scoreCommands()->editTarget();
    return {{"undoTitle", text(target.undoTitle)},
            {"redoTitle", text(target.redoTitle)},
            {"canUndo", target.canUndo},
            {"canRedo", target.canRedo}};
}

void StudioRegions3::step(bool forward) {
    if (!view_) return;
    // Asked for at the moment of the step instead of reusing what scoreTarget() returned, since
    // the score may have changed in between.
    const document::EditTarget3 target = view_->scoreCommands()->editTarget();
    // Checks the flag of the chosen direction, then that a step function is set at all, before
    // calling it.
    if ((forward ? target.canRedo : target.canUndo) && target.step) target.step(forward);
}

bool StudioRegions3::textFocused(QQuickItem* item) const {
    // An item that is not in a window counts as having no text focus, so space() may go on to
    // playback.
    if (!item || !item->window()) return false;
    return frame::FocusRegistry3::of(item->window())->textItem() != nullptr;
}

void StudioRegions3::applyChrome(QQuickItem* item) const {
    if (!view_ || !item || !item->window()) return;
    // A skin name that does not parse falls back to candy, so the window still gets a palette.
    const auto skin = frame::parseSkin(view_->skin().toStdString());
    frame::WindowPalette3::apply(skin.value_or(frame::StudioSkin::candy), *item->window());
}

bool StudioRegions3::space(QQuickItem* item) {
    // False tells the caller that the key was not used. While a text item has the focus this comes
    // before any playback call, so typing a space neither starts nor stops the music.
    if (!view_ || !view_->desk() || textFocused(item)) return false;
    desk::Desk3& desk = *view_->desk();
    // Rendering counts as well as playing, so a second press during the render stops it instead of
    // asking for another bounce.
    if (desk.playing() || desk.presentation().rendering()) desk.stop();
    else desk.bounce("play");
    return true;
}

QVariantList StudioRegions3::projectMenu(bool compact) const {
    ProjectMenu3 state;
    state.compact = compact;
    state.title = title().toStdString();
    // The -1 of a missing track becomes an empty optional, the form comparesRigs takes for no
    // instrument.
    state.compareRigs = StudioLayoutModel::comparesRigs(focusedInstrument() < 0 ? std::nullopt
                                                                                 : std::optional<int>(focusedInstrument()));
    state.english = frame::StudioLanguage::shared().english();
    // Without a stage, hasTake and agentEnabled keep the defaults of ProjectMenu3 and the menu is
    // still built.
    if (view_ && view_->studio()) {
        state.hasTake = view_->studio()->lastTake().has_value();
        state.agentEnabled = view_->studio()->agentEnabled();
    }
    return menuEntries3(projectMenu3(state));
}

void StudioRegions3::toggleAgent() {
    if (!view_ || !view_->studio()) return;
    // The result is a failure text, empty when the switch worked. It is produced in the stage's
    // language and shown as the desk's error if there is a desk.
    const std::string failure = toggleAgent3(*view_->studio(), view_->studio()->enMode());
    if (!failure.empty() && view_->desk()) view_->desk()->setError(failure);
}

}  // namespace quillmar::window
