/*
 * Works out what the stage toolbar shows and carries out its buttons' actions. Free functions turn
 * plain inputs such as width, track and practice state into titles, layout choices and arrow
 * limits, without touching the stage or the settings. StageControls3 gathers those inputs from the
 * stage, its own properties and four stored settings, and runs the functions afresh on each read,
 * so no result is cached. Changes from these sources all end in the one changed signal, which
 * makes bindings read again. Without a stage the getters give fallback values, and actions that
 * need one do nothing.
 */
#include "instruments/StageControls3.h"

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "core/GuitarRig.h"
#include "frame/PerformanceKeys.h"
#include "instruments/StageFrame3.h"
#include "stage/Practice3.h"
#include "stage/Studio.h"

namespace quillmar::instrument {

namespace {

// Chinese comes before English in the arguments; both are plain strings, so a swapped pair would
// still compile.
std::string tr(bool english, const char* zh, const char* en) { return english ? en : zh; }

// Floor division: the catalogue's lowest notes are never negative, but the octave is a floor all the same.
std::int64_t octaveOf(std::int64_t pitch) { return pitch >= 0 ? pitch / 12 : -((-pitch + 11) / 12); }

}  // namespace

// A track outside the catalogue gets {4, 4}, which leaves an octave of 4 nowhere to go in either
// direction.
OctaveRange3 octaveRange(std::int64_t track) {
    if (track < 0 || track >= static_cast<std::int64_t>(catalogueSize)) return {4, 4};
    const auto lo = octaveOf(low()[static_cast<std::size_t>(track)]);
    // Adding 11 rounds the top note up to a whole octave before two are taken off: 108 gives 119 /
    // 12 = 9, then 7. The max keeps the range from turning inside out on an instrument with few
    // notes.
    const auto hi = std::max(lo, octaveOf(high()[static_cast<std::size_t>(track)] + 11) - 2);
    return {lo, hi};
}

// The computer octave is derived from the clamped window, not the requested one: from 5, a step of
// +1 stays at 5 and gets the octave suggested for 5.
PianoMove3 movedPiano(std::int64_t oct, std::int64_t step) {
    PianoMove3 out;
    out.oct = std::clamp<std::int64_t>(oct + step, 0, 5);
    out.computerOctave = frame::PerformanceKeys{0}.suggested(out.oct);
    return out;
}

PianoSize3 pianoSize(const PianoSizeInputs3& in) {
    PianoSize3 out;
    const bool en = in.english;
    // Each row arrangement has its own size switch. The choice comes first because the notes on
    // show, and so the range and the arrows, depend on it.
    out.large = in.twoRows ? in.doubleLarge : in.singleLarge;
    const auto pitches = PianoWindow3::notes(in.computerOctave, in.oct, out.large, in.width);
    out.full = pitches.size() == 88;
    // With no notes the range stays an empty string; front and back must not be called on an empty
    // list.
    if (!pitches.empty()) out.range = pitch(pitches.front()) + "–" + pitch(pitches.back());
    out.rangeShown = in.width >= 335;
    out.spacing = in.width < 335 ? 2 : 5;

    // The title names the arrangement a press leads to, not the current one. With icons there is
    // no title, so rowsOn marks the double rows instead.
    out.rowsTitle = in.icons ? "" : in.twoRows ? tr(en, "单排", "Single") : tr(en, "双排", "Double");
    out.rowsOn = in.icons && in.twoRows;
    out.rowsLabel = in.twoRows ? tr(en, "切换到单排", "Switch to single row") : tr(en, "切换到双排", "Switch to double row");

    out.sizeTitle = in.icons ? "" : out.large ? tr(en, "缩小", "Smaller") : tr(en, "放大", "Large");
    out.sizeSymbol = out.large ? "minus.magnifyingglass" : "plus.magnifyingglass";
    out.sizeLabel = out.large ? tr(en, "缩小琴键", "Smaller keys") : tr(en, "放大琴键", "Larger keys");

    const auto reach = octaveRange(0);
    // The arrows follow what a step would move: nothing when all keys show, the computer octave
    // with large keys, the window otherwise. stepDown and stepUp branch on the same large flag, so
    // the two must change together.
    if (out.full) {
        out.downEnabled = out.upEnabled = false;
    } else if (out.large) {
        out.downEnabled = in.computerOctave > reach.low;
        out.upEnabled = in.computerOctave < reach.high;
    } else {
        // These limits match the 0 to 5 clamp in movedPiano.
        out.downEnabled = in.oct > 0;
        out.upEnabled = in.oct < 5;
    }
    return out;
}

// The title is filled in even for a track without a board; surfaceSwitch tells whether the button
// belongs there at all.
KeyMode3 keyMode(std::int64_t track, bool strings, bool english) {
    KeyMode3 out;
    const bool board = hasBoard(track);
    out.surfaceSwitch = board;
    // The switch names the surface it switches to.
    out.surfaceTitle = strings ? tr(english, "键盘", "Keys") : tr(english, "弦列", "Strings");
    // The harp keeps its magnifier on the board (a 15-string window); the zithers' boards have none.
    out.magnify = track != 0 && !(strings && board && track != 6);
    return out;
}

// Tracks not named here keep the defaults: key-mode buttons in the lead, with octave and velocity
// both present.
OptionGroup3 optionGroup(std::int64_t track) {
    OptionGroup3 out;
    if (track == 1 || track == 2) out.lead = OptionGroup3::Lead::strings;
    else if (track == 3 || track == 4) out.lead = OptionGroup3::Lead::none;
    out.octave = track != 3 && track != 4;
    out.velocity = track != 4;
    return out;
}

StageToolbar3 stageToolbar(const ToolbarInputs3& in) {
    StageToolbar3 out;
    const double W = in.width;
    // A running game keeps the piano out of the narrow layout at any width.
    out.narrowPiano = in.track == 0 && !in.practice && W < 1250;
    // Tracks 0 and 4 are never compact, even on a compact stage. Elsewhere a compact stage decides
    // before the width does. Strumming on track 1 raises the limit: at 900 it is compact with
    // strum and not without.
    if (in.track == 0 || in.track == 4) out.compact = false;
    else if (in.compactStage) out.compact = true;
    else out.compact = in.track == 1 && in.strum ? W < 1030 : W < 750;
    out.spacing = out.narrowPiano ? (W < 335 ? 2 : 4) : 7;
    out.buttonHeight = in.compactStage ? 44 : 28;
    out.midi = in.track != 4;
    out.midiCompact = (out.narrowPiano || out.compact) && W < 395;

    // The order matters: narrowPiano also implies track 0, so it has to be tested before the plain
    // piano case.
    if (out.narrowPiano) out.group = StageToolbar3::Group::narrowPiano;
    else if (in.track == 0) out.group = StageToolbar3::Group::piano;
    else if (out.compact) out.group = StageToolbar3::Group::compact;
    else out.group = StageToolbar3::Group::nameplate;

    // Practice is tested first so the game's range shows even on a compact toolbar. Only a game of
    // length 5 that is not high uses 48 to 72; the others use 60 to 84. Both span 24 semitones,
    // which is 25 keys.
    if (in.practice) {
        out.trailing = StageToolbar3::Trailing::practiceRange;
        const bool lowGame = in.practiceLength == 5 && !in.practiceHigh;
        out.practiceRange = pitch(lowGame ? 48 : 60) + " – " + pitch(lowGame ? 72 : 84);
    } else if (out.narrowPiano || out.compact) {
        out.trailing = StageToolbar3::Trailing::none;
    }
    return out;
}

// Takes 66 off the surface, then holds the result between 240 and 570: 280 gives 240, 500 gives
// 434, 700 gives 570.
double pedalboardWidth(double W) { return std::clamp(W - 66, 240.0, 570.0); }

// ---- The live view ---------------------------------------------------------------------------------------

using Kind = frame::TrackedSetting3::Kind;

StageControls3::StageControls3(QObject* parent) : QObject(parent) {
    // The signal is connected last, so setting the kind, key and fallback does not itself emit
    // changed.
    const auto setting = [this](frame::TrackedSetting3& s, const char* key, bool fallback) {
        s.setKind(Kind::boolean);
        s.setKey(QString::fromLatin1(key));
        s.setFallback(fallback);
        connect(&s, &frame::TrackedSetting3::valueChanged, this, &StageControls3::changed);
    };
    setting(keyHints_, "quillmar.piano.keyHints", false);
    // Until the user chooses, double rows start with large keys and a single row with small ones.
    setting(doubleLarge_, "quillmar.piano.doubleLarge", true);
    setting(singleLarge_, "quillmar.piano.singleLarge", false);
    setting(pinDials_, "quillmar.piano.pinDials", false);
}

QObject* StageControls3::stage() const { return stage_; }

// Null when no stage is set, when it has been destroyed (QPointer clears itself) or when the
// object is not a Studio. Callers therefore test the result before using it.
stage::Studio* StageControls3::studio() const { return qobject_cast<stage::Studio*>(stage_.data()); }

void StageControls3::setStage(QObject* stage) {
    if (stage_ == stage) return;
    // The links are cleared before the new stage is followed, so that this object does not keep
    // answering to the old one.
    links_.clear();
    stage_ = stage;
    if (auto* s = studio()) {
        // A getter that reads another stage property needs that property's signal in this list, or
        // its binding goes stale.
        links_.follow(s, {&stage::Studio::trackChanged, &stage::Studio::enModeChanged, &stage::Studio::songChanged,
                          &stage::Studio::practiceChanged, &stage::Studio::recChanged, &stage::Studio::runningChanged,
                          &stage::Studio::splitChanged, &stage::Studio::velocityChanged,
                          &stage::Studio::sustainChanged, &stage::Studio::magnifyChanged,
                          &stage::Studio::stringsChanged, &stage::Studio::strumChanged, &stage::Studio::fullChanged,
                          &stage::Studio::showBoardChanged, &stage::Studio::modeChanged,
                          &stage::Studio::octChanged}, this, &StageControls3::changed);
    }
    emit changed();
}

// Relies on the setter's parameter being called value, and returns from the setter itself when
// nothing changes. That early return also ends the round trip when a binding writes back the value
// it was just given.
#define QUILLMAR_SET(member)      \
    if ((member) == value) return; \
    (member) = value;              \
    emit changed();

void StageControls3::setWidth(double value) { QUILLMAR_SET(width_) }
void StageControls3::setTwoRows(bool value) { QUILLMAR_SET(twoRows_) }
void StageControls3::setCompactStage(bool value) { QUILLMAR_SET(compactStage_) }
void StageControls3::setComputerOctave(int value) { QUILLMAR_SET(computerOctave_) }
void StageControls3::setOptions(bool value) { QUILLMAR_SET(options_) }
void StageControls3::setPedals(bool value) { QUILLMAR_SET(pedals_) }
#undef QUILLMAR_SET

void StageControls3::setFloatingPedals(bool value) {
    if (floatingPedals_ == value) return;
    floatingPedals_ = value;
    // A popover of the pedalboard never outlives the switch that made it float.
    pedals_ = false;
    // Both signals are needed: floatingPedals has its own notifier, while pedals and pedalsOn are
    // announced by changed.
    emit floatingPedalsChanged();
    emit changed();
}

bool StageControls3::english() const {
    auto* s = studio();
    return s && s->enMode();
}

int StageControls3::track() const {
    auto* s = studio();
    return s ? s->track() : 0;
}

StageToolbar3 StageControls3::toolbar() const {
    ToolbarInputs3 in;
    in.width = width_;
    in.compactStage = compactStage_;
    if (auto* s = studio()) {
        in.track = s->track();
        in.strum = s->strum();
        in.full = s->full();
        if (const auto& game = s->practice()) {
            in.practice = true;
            in.practiceLength = game->length;
            in.practiceHigh = game->high;
        }
    }
    return stageToolbar(in);
}

QString StageControls3::group() const {
    switch (toolbar().group) {
    case StageToolbar3::Group::narrowPiano: return QStringLiteral("narrowPiano");
    case StageToolbar3::Group::piano: return QStringLiteral("piano");
    case StageToolbar3::Group::compact: return QStringLiteral("compact");
    case StageToolbar3::Group::nameplate: break;
    }
    return QStringLiteral("nameplate");
}

QString StageControls3::trailing() const {
    switch (toolbar().trailing) {
    case StageToolbar3::Trailing::practiceRange: return QStringLiteral("practiceRange");
    case StageToolbar3::Trailing::none: return QStringLiteral("none");
    case StageToolbar3::Trailing::options: break;
    }
    return QStringLiteral("options");
}

bool StageControls3::practiceRunning() const {
    auto* s = studio();
    return s && s->practice();
}

bool StageControls3::busy() const {
    auto* s = studio();
    return s && (s->rec() || s->running());
}

QString StageControls3::voiceTitle() const {
    auto* s = studio();
    return QString::fromUtf8(title(s ? s->song().piano : PianoVoice::concert, english()));
}

QStringList StageControls3::voiceTitles() const {
    QStringList out;
    for (auto v : allPianoVoices) out << QString::fromUtf8(title(v, english()));
    return out;
}

// An index into allPianoVoices, the order voiceTitles and chooseVoice also use. A voice not in the
// list gives the list's size, which chooseVoice rejects.
int StageControls3::voice() const {
    auto* s = studio();
    const auto current = s ? s->song().piano : PianoVoice::concert;
    const auto at = std::find(allPianoVoices.begin(), allPianoVoices.end(), current);
    return static_cast<int>(at - allPianoVoices.begin());
}

bool StageControls3::sizeIcons() const {
    // Buttons lose their titles only in the narrow piano row below 550.
    return toolbar().narrowPiano && width_ < 550;
}

// Without a stage the window stays at the default oct of 2.
PianoSize3 StageControls3::size() const {
    PianoSizeInputs3 in;
    in.twoRows = twoRows_;
    in.width = width_;
    in.icons = sizeIcons();
    in.doubleLarge = doubleLarge_.value().toBool();
    in.singleLarge = singleLarge_.value().toBool();
    in.computerOctave = computerOctave_;
    in.english = english();
    if (auto* s = studio()) in.oct = s->oct();
    return pianoSize(in);
}

QString StageControls3::octaveText() const { return QString::fromStdString(pitch(12 * std::int64_t(computerOctave_))); }

// The two limits are tested separately, so an octave left outside the range by a change of track
// can still step back: at 8 with a top of 7, lowering works and raising does not.
bool StageControls3::lowerEnabled() const { return computerOctave_ > octaveRange(track()).low; }

bool StageControls3::raiseEnabled() const { return computerOctave_ < octaveRange(track()).high; }

bool StageControls3::surfaceSwitchShown() const { return hasBoard(track()); }

QString StageControls3::surfaceTitle() const {
    auto* s = studio();
    return QString::fromStdString(keyMode(track(), s && s->strings(), english()).surfaceTitle);
}

bool StageControls3::magnifyShown() const {
    auto* s = studio();
    return keyMode(track(), s && s->strings(), english()).magnify;
}

bool StageControls3::magnify() const {
    auto* s = studio();
    return s && s->magnify();
}

bool StageControls3::sustain() const {
    auto* s = studio();
    return s && s->sustain();
}

int StageControls3::velocity() const {
    auto* s = studio();
    return s ? s->velocity() : 96;
}

QString StageControls3::groupLead() const {
    switch (optionGroup(track()).lead) {
    case OptionGroup3::Lead::strings: return QStringLiteral("strings");
    case OptionGroup3::Lead::none: return QStringLiteral("none");
    case OptionGroup3::Lead::keyMode: break;
    }
    return QStringLiteral("keyMode");
}

bool StageControls3::keyHints() const {
    // While a game runs, the letters are the game's own switch.
    if (auto* s = studio(); s && s->practice()) return s->practice()->showKeys;
    return keyHints_.value().toBool();
}

bool StageControls3::pinDials() const { return pinDials_.value().toBool(); }

// Reads the same state pressPedals writes: the local popover flag when the pedals float, the
// stage's board otherwise.
bool StageControls3::pedalsOn() const {
    if (floatingPedals_) return pedals_;
    auto* s = studio();
    return s && s->showBoard();
}

// Does not check the range; callers do that first. The local copy is set before the signal, so
// when the host writes the same octave back, setComputerOctave finds it equal and stops there.
void StageControls3::requestOctave(std::int64_t octave) {
    if (octave == computerOctave_) return;
    computerOctave_ = static_cast<int>(octave);
    emit computerOctaveRequested(computerOctave_);
    emit changed();
}

void StageControls3::chooseVoice(int index) {
    auto* s = studio();
    if (!s || index < 0 || index >= static_cast<int>(allPianoVoices.size())) return;
    const auto wanted = allPianoVoices[static_cast<std::size_t>(index)];
    if (s->song().piano == wanted) return;
    // Notes are released and the undo snapshot taken while the old voice is still in place; a
    // snapshot after setSong would record the new one.
    s->releaseAll();
    s->snapshot(document::StudioAction3::tone);
    Song song = s->song();
    song.piano = wanted;
    s->setSong(std::move(song));
}

// Moves the window and the computer octave together. It releases no notes itself; stepDown and
// stepUp do so before calling it.
void StageControls3::movePiano(int step) {
    auto* s = studio();
    if (!s) return;
    const auto moved = movedPiano(s->oct(), step);
    s->setOct(static_cast<int>(moved.oct));
    requestOctave(moved.computerOctave);
}

void StageControls3::toggleRows() {
    auto* s = studio();
    if (!s) return;
    s->releaseAll();
    // Stores the opposite of what shows now. twoRows_ is not touched here; it changes when the
    // host sets the property.
    s->setSplit(!twoRows_);
}

void StageControls3::autoRows() {
    auto* s = studio();
    if (!s) return;
    s->releaseAll();
    // An empty value withdraws the explicit choice that toggleRows makes.
    s->setSplit(std::nullopt);
}

// Flips only the size of the arrangement now showing, so the other keeps its own. The settings
// belong to this object, so this works without a stage too.
void StageControls3::toggleSize() {
    if (auto* s = studio()) s->releaseAll();
    auto& setting = twoRows_ ? doubleLarge_ : singleLarge_;
    setting.setValue(!setting.value().toBool());
}

// The limit is checked here as well as on the button, and before notes are released, so a refused
// step leaves held notes sounding. Large keys at computer octave 4 go to 3; small keys at window 2
// go to window 1.
void StageControls3::stepDown() {
    const auto now = size();
    if (!now.downEnabled) return;
    if (auto* s = studio()) s->releaseAll();
    if (now.large) requestOctave(computerOctave_ - 1);
    else movePiano(-1);
}

void StageControls3::stepUp() {
    const auto now = size();
    if (!now.upEnabled) return;
    if (auto* s = studio()) s->releaseAll();
    if (now.large) requestOctave(computerOctave_ + 1);
    else movePiano(1);
}

// Bounded by the current track's own range, whatever the piano's size settings.
void StageControls3::lowerOctave() {
    if (lowerEnabled()) requestOctave(computerOctave_ - 1);
}

void StageControls3::raiseOctave() {
    if (raiseEnabled()) requestOctave(computerOctave_ + 1);
}

void StageControls3::startPractice() {
    auto* s = studio();
    if (!s || busy()) return;
    s->openPractice();
}

void StageControls3::openPractice() {
    auto* s = studio();
    // Tested before the options close, so a refused request leaves them open. startPractice
    // differs only in leaving the options alone.
    if (!s || busy()) return;
    setOptions(false);
    s->openPractice();
}

// During a game only the game's flag flips; the stored setting is untouched and applies again once
// the game ends.
void StageControls3::toggleKeyHints() {
    if (auto* s = studio(); s && s->practice()) {
        s->updatePractice([](stage::Practice3& game) { game.showKeys = !game.showKeys; });
        return;
    }
    keyHints_.setValue(!keyHints_.value().toBool());
}

void StageControls3::togglePin() { pinDials_.setValue(!pinDials_.value().toBool()); }

void StageControls3::toggleSustain() {
    if (auto* s = studio()) s->setSustain(!s->sustain());
}

void StageControls3::toggleStrings() {
    if (auto* s = studio()) s->setStrings(!s->strings());
}

void StageControls3::toggleMagnify() {
    if (auto* s = studio()) s->setMagnify(!s->magnify());
}

void StageControls3::setVelocityFraction(double fraction) {
    auto* s = studio();
    // NaN would pass through clamp, and converting it to an integer is undefined, so values that
    // are not finite are dropped first.
    if (!s || !std::isfinite(fraction)) return;
    const double v = std::clamp(fraction, 0.0, 1.0) * 127;
    // Cuts rather than rounds: 0.5 gives 63.5 and so 63. A fraction of 0 becomes velocity 1.
    s->setVelocity(std::max(1, static_cast<int>(std::trunc(v))));
}

void StageControls3::setVelocityValue(double value) {
    auto* s = studio();
    if (!s || !std::isfinite(value)) return;
    // Clamping before the cut already guarantees at least 1: 0.4 becomes 1 and 96.9 becomes 96.
    s->setVelocity(static_cast<int>(std::trunc(std::clamp(value, 1.0, 127.0))));
}

void StageControls3::openTone() {
    auto* s = studio();
    if (!s) return;
    setOptions(false);
    // Written even when "tone" already shows, so the panel comes forward again.
    s->setSheet("tone");
    emit s->sheetChanged();
}

void StageControls3::pressPedals() {
    // Floating pedals are only opened here, so a second press does not close them; the docked
    // board toggles.
    if (floatingPedals_) {
        setPedals(true);
        return;
    }
    if (auto* s = studio()) s->setShowBoard(!s->showBoard());
}

}  // namespace quillmar::instrument
