/*
 * Connects the desk's QML to the stage's studio. Almost nothing is stored here: properties are
 * worked out from the studio, the window size and three saved settings whenever QML reads them,
 * and the studio's signals are regrouped into a few of the model's own that tell QML when to read
 * again. A property is therefore only as fresh as the signal it names, so a getter that starts to
 * use another studio value needs that value's signal connected in setStudio(). Actions go the
 * other way, straight to the studio, and do nothing while none is set.
 */
#include "performance/RackModel3.h"

#include <QQuickWindow>
#include <QUrl>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "automation/LiveControl.h"
#include "core/Catalogue.h"
#include "frame/PreferenceHistory3.h"
#include "frame/StudioLanguage.h"
#include "frame/ViewRegistry3.h"
#include "frame/WindowPalette3.h"
#include "performance/RackFiles3.h"
#include "stage/Studio.h"

namespace quillmar::performance {

std::int64_t StudioKeys3::track() const { return studio_.track(); }
std::int64_t StudioKeys3::oct() const { return studio_.oct(); }
void StudioKeys3::setOct(std::int64_t value) { studio_.setOct(static_cast<int>(value)); }
bool StudioKeys3::holds(std::int64_t contact) const { return studio_.held().contains(contact); }
// The studio names its open panel by a word, and the empty word means that none is open.
bool StudioKeys3::panelOpen() const { return !studio_.sheet().empty(); }
std::optional<KeyStage3::Game> StudioKeys3::practice() const {
    const auto& game = studio_.practice();
    if (!game) return std::nullopt;
    // The keyboard gets a copy of the three values, true for the moment of the call, so it has to
    // ask again for each key.
    return Game{game->length, game->high, game->playback.has_value()};
}
bool StudioKeys3::running() const { return studio_.running(); }
void StudioKeys3::hit(std::int64_t contact, std::int64_t pitch, double position) {
    studio_.hit(contact, pitch, position);
}
void StudioKeys3::release(std::int64_t contact) { studio_.release(contact); }
void StudioKeys3::play() { studio_.start(false, false, false); }
void StudioKeys3::stop() { studio_.stop(true, false); }
void StudioKeys3::pausePractice(bool exit) { studio_.pausePractice(exit); }
void StudioKeys3::hearPhrase() { studio_.hearPhrase(stage::Practice3::Playback::original); }

// The settings are set up here and do not depend on a studio, so the skin and the focus choices
// can be read before one is set and stay the same when it changes.
RackModel3::RackModel3(QObject* parent)
    : QObject(parent),
      keysOnly_(std::make_unique<frame::TrackedSetting3>()),
      stringsOnly_(std::make_unique<frame::TrackedSetting3>()),
      skin_(std::make_unique<frame::TrackedSetting3>()) {
    skin_->setKey(QString::fromUtf8(frame::skinKey.data(), static_cast<int>(frame::skinKey.size())));
    skin_->setKind(frame::TrackedSetting3::Kind::skin);
    skin_->setFallback(QStringLiteral("candy"));
    connect(skin_.get(), &frame::TrackedSetting3::valueChanged, this, &RackModel3::skinChanged);
    // The skin needs both signals because headingDesign depends on it but is announced by
    // layoutChanged.
    connect(skin_.get(), &frame::TrackedSetting3::valueChanged, this, &RackModel3::layoutChanged);
    // The two focus choices live in the user's settings, the piano's apart from every other instrument's.
    for (auto& [setting, key] : {std::pair{keysOnly_.get(), "quillmar.piano.focus"},
                                 std::pair{stringsOnly_.get(), "quillmar.strings.focus"}}) {
        setting->setKey(QString::fromLatin1(key));
        setting->setKind(frame::TrackedSetting3::Kind::boolean);
        setting->setFallback(false);
        // This connection is also what announces keysOnly and stringsOnly, so their setters emit
        // nothing themselves.
        connect(setting, &frame::TrackedSetting3::valueChanged, this, &RackModel3::layoutChanged);
    }
}
RackModel3::~RackModel3() = default;

QObject* RackModel3::studio() const { return studio_; }

// Moves the model to another studio: cuts the old connections, rebuilds the keyboard, connects the
// new signals and then announces everything. An object of another type casts to null and so clears
// the studio just as null does.
void RackModel3::setStudio(QObject* studio) {
    auto* s = qobject_cast<stage::Studio*>(studio);
    if (s == studio_) return;
    // Without this the old studio, if it lives on, would keep refreshing the desk, and setting it
    // again later would connect each signal twice.
    if (studio_) disconnect(studio_, nullptr, this, nullptr);
    studio_ = s;
    // The keyboard refers to the stage adapter, so it goes first. The octaves it remembered per
    // track go with it, and a new studio starts with none.
    keys_.reset();
    stage_.reset();
    if (s) {
        stage_ = std::make_unique<StudioKeys3>(*s);
        keys_ = std::make_unique<RackKeys3>(*stage_);
        // These are the studio values that layout() and focusState() read, together with those
        // behind board, practising and headingDesign. The language belongs here because English
        // labels raise the width below which the desk counts as tight from 1020 to 1110.
        for (auto signal : {&stage::Studio::fullChanged, &stage::Studio::foldChanged, &stage::Studio::silentChanged,
                            &stage::Studio::songChanged, &stage::Studio::enModeChanged,
                            &stage::Studio::showBoardChanged, &stage::Studio::modeChanged,
                            &stage::Studio::practiceChanged, &stage::Studio::runningChanged,
                            &stage::Studio::recChanged})
            connect(s, signal, this, &RackModel3::layoutChanged);
        for (auto signal : {&stage::Studio::posChanged, &stage::Studio::recChanged, &stage::Studio::runningChanged,
                            &stage::Studio::songChanged, &stage::Studio::metroChanged, &stage::Studio::sheetChanged,
                            &stage::Studio::enModeChanged})
            connect(s, signal, this, &RackModel3::transportChanged);
        // This one stands apart because the lists above deduce a single pointer type, and a signal
        // of frame::Studio has a different one.
        connect(s, &frame::Studio::stageChanged, this, &RackModel3::transportChanged);
        for (auto signal : {&stage::Studio::posChanged, &stage::Studio::heldChanged, &stage::Studio::runningChanged,
                            &stage::Studio::songChanged})
            connect(s, signal, this, &RackModel3::levelChanged);
        connect(s, &stage::Studio::songChanged, this, &RackModel3::namesChanged);
        connect(s, &stage::Studio::enModeChanged, this, &RackModel3::namesChanged);
        connect(s, &stage::Studio::trackChanged, this, &RackModel3::namesChanged);
        // A track change can alter the layout as well as the octave: going from track 1 to track 3
        // in mode 0 takes away the neck's minimum height and, if it was showing, the pedalboard.
        connect(s, &stage::Studio::trackChanged, this, [this] {
            emit layoutChanged();
            emit computerOctaveChanged();
        });
        connect(s, &stage::Studio::octChanged, this, &RackModel3::computerOctaveChanged);
    }
    // All groups are announced even when the studio was cleared, since the getters then fall back
    // to their values for no studio. The skin is left out because it comes from the settings.
    emit studioChanged();
    emit layoutChanged();
    emit computerOctaveChanged();
    emit transportChanged();
    emit levelChanged();
    emit namesChanged();
}

void RackModel3::setWidth(double value) {
    // An unchanged size stays silent, so a binding that writes the same value back does not start
    // another round of layout reads.
    if (value == width_) return;
    width_ = value;
    emit layoutChanged();
}

void RackModel3::setHeight(double value) {
    if (value == height_) return;
    height_ = value;
    emit layoutChanged();
}

bool RackModel3::board() const {
    // The qualifier is needed because the method hides the free function of the same name.
    return studio_ && performance::board(studio_->mode(), studio_->track(), studio_->showBoard());
}

bool RackModel3::classical() const { return studio_ && studio_->song().genre == Genre::classical; }

// Nothing is cached: t(), rows(), stageHeight() and the other layout getters each run the whole
// pass again. That keeps them in step with one another, but anything slow added here is paid for
// many times per refresh.
RackLayout3 RackModel3::layout() const {
    RackInputs3 in;
    in.width = width_;
    in.height = height_;
    in.focusEnabled = focusEnabled();
    if (studio_) {
        in.full = studio_->full();
        in.fold = studio_->fold();
        in.board = board();
        // Tracks 1 and 2 show a neck in mode 0. The pedalboard needs mode 0 and track 1, so
        // whenever it is on, the neck's minimum height applies too.
        in.neck = studio_->mode() == 0 && (studio_->track() == 1 || studio_->track() == 2);
        in.english = studio_->enMode();
        in.silent = studio_->silent();
        in.practice = studio_->practice() != nullptr;
        // Five tracks are always there and extra ones are added to them. Three extras make 8, of
        // which a wide desk without the pedalboard shows 7 rows.
        in.tracks = 5 + static_cast<std::int64_t>(studio_->song().extraTracks.size());
    }
    return rackLayout(in);
}

bool RackModel3::keysOnly() const { return keysOnly_->value().toBool(); }
void RackModel3::setKeysOnly(bool value) { keysOnly_->setValue(value); }
bool RackModel3::stringsOnly() const { return stringsOnly_->value().toBool(); }
void RackModel3::setStringsOnly(bool value) { stringsOnly_->setValue(value); }

FocusState3 RackModel3::focusState() const {
    if (!studio_) return {};
    // The values are matched by position, so their order has to follow that of FocusState3.
    return {studio_->full(), studio_->track(), studio_->mode(), studio_->practice() != nullptr, studio_->running(),
            studio_->rec()};
}

bool RackModel3::canFocus() const { return performance::canFocus(focusState()); }
bool RackModel3::focusEnabled() const { return performance::focusEnabled(focusState(), keysOnly(), stringsOnly()); }

QString RackModel3::clock() const {
    if (!studio_) return QStringLiteral("01.1.1");
    return QString::fromStdString(clockText(studio_->pos(), studio_->rec(), studio_->queueStart()));
}

QString RackModel3::tempo() const { return studio_ ? QString::fromStdString(tempoText(studio_->song().bpm)) : QString(); }

QString RackModel3::loopRange() const {
    return studio_ ? QString::fromStdString(loopText(studio_->song().lo, studio_->song().hi)) : QString();
}

bool RackModel3::undoEnabled() const {
    // The button needs both answers: the history has to be available at this moment, and there has
    // to be a step to take back.
    return studio_ && studio_->stageHistoryAvailable() && studio_->stageUndoAction().has_value();
}

bool RackModel3::redoEnabled() const {
    return studio_ && studio_->stageHistoryAvailable() && studio_->stageRedoAction().has_value();
}

double RackModel3::level() const {
    if (!studio_) return 0;
    return activityLevel(studio_->held(), studio_->running(), studio_->pos(), studio_->song());
}

QString RackModel3::skin() const { return skin_->value().toString(); }
void RackModel3::setSkin(const QString& skin) { skin_->setValue(skin); }

bool RackModel3::demoCard() const {
    const auto l = layout();
    return performance::demoCardShown(l.t, l.tight, l.narrow, studio_ && studio_->enMode());
}

QString RackModel3::trackName(int k) const {
    // Without a studio the Chinese names are used, the same as with English mode off.
    const auto& names = studio_ && studio_->enMode() ? quillmar::en() : quillmar::cn();
    if (k < 0 || static_cast<std::size_t>(k) >= names.size()) return {};
    return QString::fromStdString(names[static_cast<std::size_t>(k)]);
}

QStringList RackModel3::trackNames() const {
    QStringList names;
    if (studio_)
        for (auto k : studio_->song().tracks()) names << trackName(static_cast<int>(k));
    return names;
}

QString RackModel3::title() const { return studio_ ? QString::fromStdString(studio_->song().title) : QString(); }
bool RackModel3::loop() const { return studio_ && studio_->song().loop; }

QVariantList RackModel3::tracks() const {
    QVariantList list;
    if (studio_)
        for (auto k : studio_->song().tracks()) list.append(static_cast<int>(k));
    return list;
}

QVariantList RackModel3::stems() const {
    QVariantList rows;
    if (!studio_) return rows;
    const auto& song = studio_->song();
    for (auto k : song.tracks()) {
        bool notes = false;
        // One event on the track is enough. The events are gone through once per track, so the
        // work grows with tracks times events.
        for (const auto& note : song.events) notes = notes || note.t == k;
        rows.append(QVariantMap{{"track", static_cast<int>(k)}, {"name", trackName(static_cast<int>(k))}, {"notes", notes}});
    }
    return rows;
}

QVariantMap RackModel3::compact(double width) const {
    // The width is the caller's and not the model's own, so a strip can ask about the space it
    // really has.
    const auto c = compactControls(width, canFocus(), focusEnabled());
    auto list = [](const std::vector<std::string>& names) {
        QStringList out;
        for (const auto& name : names) out << QString::fromStdString(name);
        return out;
    };
    return {{"strip", list(c.strip)},       {"menu", list(c.menu)},
            {"clock", c.clock},             {"shortTransport", c.shortTransport},
            {"trackMenuWidth", c.trackMenuWidth}, {"focusIcon", c.focusIcon}};
}

void RackModel3::switchGenre(bool rock) {
    if (!studio_) return;
    const Genre genre = rock ? Genre::rock : Genre::classical;
    // Choosing the genre that is already set leaves the song alone.
    if (studio_->song().genre != genre) studio_->switchGenre(genre);
}

void RackModel3::toggleLanguage() {
    if (!studio_) return;
    // The new value is worked out once from the stage and given to both, so the two agree
    // afterwards even if they differed before.
    const bool english = !studio_->enMode();
    studio_->setEnMode(english);
    frame::StudioLanguage::shared().setEnglish(english);
}

void RackModel3::save() {
    if (studio_) studio_->save();
}

void RackModel3::exportSong(const QString& kind, int stem) {
    if (!studio_) return;
    // Track 0 is a real stem, so only a negative number stands for none.
    studio_->output(kind.toStdString(), stem < 0 ? std::nullopt : std::optional<std::int64_t>(stem));
}

void RackModel3::open(const QString& word) {
    if (!studio_) return;
    const auto w = word.toStdString();
    // With the transport running, "scenes" stops it, selects track 1 at the current bar and then
    // opens the panel; "reverb" stops it but keeps the track; a word outside this list, such as
    // "loop", goes straight to the panel.
    if (w == "reverb" || w == "blueprint" || w == "scenes" || w == "script") {
        if (studio_->running()) studio_->stop(true, false);
        if (w == "blueprint" || w == "scenes") studio_->select(1, studio_->bar());
    }
    studio_->setSheet(w);
}

void RackModel3::toggleAgent() {
    if (!studio_) return;
    auto& live = automation::LiveControl::shared();
    if (studio_->agentEnabled()) {
        live.stop();
        studio_->setAgentEnabled(false);
        return;
    }
    try {
        live.start(*studio_, false);
        // The flag is set only once start() has returned. When it throws a standard exception,
        // this line is skipped and the switch stays off while the alert shows the reason.
        studio_->setAgentEnabled(true);
    } catch (const std::exception& error) {
        studio_->setAlert(describeFailure(error, studio_->enMode()));
    }
}

int RackModel3::computerOctave() const { return keys_ ? static_cast<int>(keys_->computerOctave()) : 4; }

void RackModel3::setComputerOctave(int value) {
    if (!keys_) return;
    keys_->setComputerOctave(value);
    // This is sent even when the octave did not move, so a control that asked for another value
    // reads back the one that was kept.
    emit computerOctaveChanged();
}

bool RackModel3::handleKey(const QString& text, int key, bool down, bool autoRepeat, int modifiers) {
    if (!keys_) return false;
    KeyPress3 press;
    press.text = text.toStdString();
    press.key = key;
    press.down = down;
    press.autoRepeat = autoRepeat;
    // The modifiers arrive as one set of bits and each test picks out its own, so Shift and Ctrl
    // held together set both flags.
    press.shift = modifiers & Qt::ShiftModifier;
    press.control = modifiers & Qt::ControlModifier;
    press.alt = modifiers & Qt::AltModifier;
    press.meta = modifiers & Qt::MetaModifier;
    // The keyboard can change the octave while it handles a press, and its result does not tell
    // whether it did. Comparing the value before and after does, and keeps ordinary notes from
    // refreshing the octave control.
    const auto before = keys_->computerOctave();
    const bool handled = keys_->handleKey(press) == KeyResult3::handled;
    if (keys_->computerOctave() != before) emit computerOctaveChanged();
    return handled;
}

void RackModel3::releaseKeyboard() {
    if (keys_) keys_->releaseKeyboard();
}

// Practice is paused but not left, and only notes from the computer keyboard and MIDI are let go.
// sceneLeft() goes further and releases everything.
void RackModel3::focusLost() {
    if (!studio_) return;
    studio_->pausePractice(false);
    releaseKeyboard();
    studio_->releaseMIDI();
}

void RackModel3::sceneLeft(bool background) {
    if (!studio_) return;
    studio_->pausePractice(false);
    studio_->releaseAll();
    // Going to the background also finishes the performance; merely becoming inactive stops at the
    // pause and the release.
    if (background) studio_->finishPerformance(false);
}

void RackModel3::leavePractice() {
    if (studio_) studio_->pausePractice(true);
}

void RackModel3::disappeared() {
    if (studio_ && !studio_->producing()) studio_->finishPerformance(false);
}

// This hands out the studio's own object and not one of the model's, which is why the property is
// tied to studioChanged: another studio brings another object.
QObject* RackModel3::playbackFeedback() const { return studio_ ? &studio_->playbackFeedback() : nullptr; }
QObject* RackModel3::historyFeedback() const { return studio_ ? &studio_->historyFeedback() : nullptr; }

bool RackModel3::practising() const { return studio_ && studio_->practice() != nullptr; }
bool RackModel3::inputMode() const { return studio_ && studio_->inputMode(); }

QString RackModel3::headingDesign() const {
    // An unknown skin name counts as candy, the same fallback the setting has. The method is
    // called through this because the new local variable already hides its name.
    const auto skin = frame::parseSkin(this->skin().toStdString()).value_or(frame::StudioSkin::candy);
    switch (performance::heading(skin, classical())) {
    case frame::FontDesign::serif: return QStringLiteral("serif");
    case frame::FontDesign::rounded: return QStringLiteral("rounded");
    case frame::FontDesign::monospaced: return QStringLiteral("monospaced");
    // The classic skin with a song that is not classical ends up here and gives "system"; with a
    // classical song it gives "serif".
    case frame::FontDesign::standard: break;
    }
    return QStringLiteral("system");
}

void RackModel3::togglePlay() {
    // The button uses the same adapter as the keyboard, so both start and stop the transport with
    // the same arguments.
    if (!stage_) return;
    if (stage_->running())
        stage_->stop();
    else
        stage_->play();
}

void RackModel3::rewind() {
    if (!studio_) return;
    // The transport is stopped before the position moves. With the loop on, the jump goes to the
    // loop's start, so a loop from 4 rewinds to 4 and not to 0.
    if (studio_->running()) studio_->stop(true, false);
    const auto& song = studio_->song();
    studio_->select(studio_->track(), song.loop ? song.lo : 0);
}

void RackModel3::record() {
    if (!studio_) return;
    // A running transport is stopped first, whether it was recording or only playing, so one press
    // never turns playback into a recording. When stopped, track 4 has its own way to record, and
    // the other tracks use a normal start with the first flag set.
    if (studio_->running())
        studio_->stop(true, false);
    else if (studio_->track() == 4)
        studio_->voiceRecord();
    else
        studio_->start(true, false, false);
}

void RackModel3::toggleLoop() {
    if (studio_) studio_->setStageLoop(!studio_->song().loop);
}

void RackModel3::toggleMetronome() {
    if (studio_) studio_->setMetro(!studio_->metro());
}

void RackModel3::tempoBy(int change) {
    if (studio_) studio_->setStageTempo(studio_->song().bpm + change);
}

void RackModel3::openTempo() {
    if (!studio_) return;
    // The draft is filled before the panel opens, so the panel finds the current tempo there. The
    // cast keeps decimals out of the text: 120 is offered as "120".
    studio_->setDraft(std::to_string(static_cast<long long>(studio_->song().bpm)));
    studio_->setSheet("bpm");
}

void RackModel3::openLoop() {
    if (studio_) studio_->setSheet("loop");
}

void RackModel3::undo() {
    // undoEnabled() is false without a studio, so it also guards the pointer used after it; redo()
    // relies on the same.
    if (undoEnabled()) studio_->moveHistory(false);
}

void RackModel3::redo() {
    if (redoEnabled()) studio_->moveHistory(true);
}

void RackModel3::toggleFocus() {
    if (!studio_) return;
    // Notes are let go before the setting changes, because the change refreshes the layout at once
    // through valueChanged.
    studio_->releaseAll();
    if (studio_->track() == 0)
        setKeysOnly(!keysOnly());
    else
        setStringsOnly(!stringsOnly());
}

void RackModel3::allNotesOff() {
    if (studio_) studio_->releaseAll();
}

void RackModel3::chooseMode(int mode) {
    if (!studio_) return;
    studio_->releaseAll();
    studio_->setMode(mode);
}

void RackModel3::chooseTrack(int track, int rows) {
    if (!studio_) return;
    studio_->select(track, studio_->bar());
    // The page follows from the track's place in the song's order and the number of rows, so the
    // caller has to pass the row count that the lanes really show.
    studio_->setPage(static_cast<int>(trackPage(studio_->song().tracks(), track, rows)));
}

void RackModel3::reconnectAudio() {
    if (!studio_) return;
    // The engine reports its own failures through its output state; the warning stays while it is silent.
    try {
        studio_->audio().start();
    } catch (...) {
    }
    // This runs whether or not the start failed. Clearing the flag also frees the 26 points that
    // rackLayout() holds back while the engine is silent.
    studio_->setSilent(studio_->audio().fallback());
}

bool RackModel3::importFile(const QUrl& file) {
    if (!studio_) return false;
    if (!file.isLocalFile()) {
        // Nothing is thrown here: the failure is wrapped only to get its words in the stage's
        // language, and the caller sees just false.
        studio_->setAlert(describeFailure(std::make_exception_ptr(Failure::invalid()), studio_->enMode()));
        return false;
    }
    return importInto(*studio_, file.toLocalFile().toStdString());
}

void RackModel3::exportFinished(const QString& error) {
    if (!studio_) return;
    exportedFrom(*studio_, studio_->file().format,
                 error.isEmpty() ? std::nullopt : std::optional<std::string>(error.toStdString()));
}

void RackModel3::applyPalette(QQuickWindow* window, const QString& skin) {
    if (!window) return;
    // The skin is taken from the argument and not from the setting, and an unknown name falls back
    // to candy, so the window always gets a palette.
    frame::WindowPalette3::apply(frame::parseSkin(skin.toStdString()).value_or(frame::StudioSkin::candy), *window);
}

void RackModel3::backToStudio() {
    if (studio_) studio_->returnToStudio();
}

// This has to run before "Rack" is looked up in the registry. The address must match the place of
// the QML file in the resources, and the listed names are the properties the view is given.
void registerPerformanceViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("Rack"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Performance/Rack.qml")),
                                       {{"studio", "QtObject"}, {"scenePhase", "int"}});
    // Named by the desk and the classic panel, built by no library of this version.
    frame::ViewRegistry3::shared().setTitle(QStringLiteral("Dials"), QStringLiteral("音色旋钮"),
                                            QStringLiteral("Tone dials"));
}

}  // namespace quillmar::performance
