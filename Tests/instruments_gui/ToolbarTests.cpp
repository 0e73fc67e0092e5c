/*
 * Checks the stage toolbar in three layers, from plain functions to pixels. The first tests pass
 * input structs to the rule functions and compare the returned values, with no stage or window.
 * The middle tests drive a StageControls3 attached to a real Studio and read the effect back from
 * either side. The last ones load Stage.qml around that same Studio, look items up by name, press
 * menus and save screenshots. The language setting is shared by the whole process, so tests that
 * switch it to English set it back to Chinese at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include <limits>

#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "instruments/StageControls3.h"
#include "stage/Practice3.h"
#include "stage/SongEdits.h"
#include "stage/StageFixture.h"

namespace quillmar::instrument {
namespace {

using quillmar::testing::Scene;

// ---- The rules as values ---------------------------------------------------------------------------------

TEST(PianoSize, ArrowsRangeAndTitlesByWindowAndWidth) {
    // One row per piano state. The designated initialisers in the rows must follow the declaration
    // order of the PianoSizeInputs3 fields, and a field left out keeps its default.
    struct Case {
        const char* name;
        PianoSizeInputs3 in;
        bool down, up;
        const char* range;
        bool full;
    };
    // The expected range follows from the window's first key. Window 2 starts at C2, and 49 keys
    // span 48 semitones, which is four octaves, so it ends at C6. Down is off at the lowest window
    // and up is off at the highest, while window 2 in the middle has both.
    const Case cases[] = {
        // All 88 keys in one row: nothing to move.
        {"88 keys", {.twoRows = false, .width = 1716, .singleLarge = false, .oct = 2}, false, false, "A0–C8", true},
        // The 49-key window stops at 0 and 5 (keys 61 … 109 at the top).
        {"window 0", {.twoRows = false, .width = 1000, .singleLarge = false, .oct = 0}, false, true, "A0–A4", false},
        {"window 5", {.twoRows = false, .width = 1000, .singleLarge = false, .oct = 5}, true, false, "C♯4–C♯8", false},
        {"window 2", {.twoRows = false, .width = 1000, .singleLarge = false, .oct = 2}, true, true, "C2–C6", false},
        // Large keys step the computer octave, 1 … 7 on the piano.
        {"large at 1", {.twoRows = true, .width = 800, .doubleLarge = true, .computerOctave = 1}, false, true,
         "A0–A2", false},
        {"large at 7", {.twoRows = true, .width = 800, .doubleLarge = true, .computerOctave = 7}, true, false,
         "C6–C8", false},
    };
    // The trace puts the row's name into a failure, since every row fails on the same source
    // lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = pianoSize(c.in);
        EXPECT_EQ(size.downEnabled, c.down);
        EXPECT_EQ(size.upEnabled, c.up);
        EXPECT_EQ(size.full, c.full);
        EXPECT_EQ(size.range, c.range);
    }
}

// Covers the two ways the size controls shrink: icon mode drops the visible titles but keeps the
// spoken label, and a narrow width drops the range text and tightens the spacing.
TEST(PianoSize, IconsModeAndNarrowWidths) {
    PianoSizeInputs3 in{.twoRows = true, .width = 500, .icons = true, .doubleLarge = false};
    auto size = pianoSize(in);
    EXPECT_EQ(size.rowsTitle, "");
    EXPECT_EQ(size.sizeTitle, "");
    EXPECT_TRUE(size.rowsOn) << "lit exactly while two rows show";
    // With small keys showing, the button offers the larger size, hence the plus glass. The second
    // half of the test has large keys and expects the minus glass.
    EXPECT_EQ(size.sizeSymbol, "plus.magnifyingglass");
    // The label names what a press will do, so while two rows show it reads "switch to a single
    // row".
    EXPECT_EQ(size.rowsLabel, "切换到单排");
    in.twoRows = false;
    EXPECT_FALSE(pianoSize(in).rowsOn);

    in = {.twoRows = false, .width = 334, .icons = false, .singleLarge = true, .english = true};
    // 334 is the widest width without the range text. The titles name the action as well: one row
    // showing offers "Double", and large keys offer "Smaller".
    size = pianoSize(in);
    EXPECT_FALSE(size.rangeShown);
    EXPECT_EQ(size.spacing, 2);
    EXPECT_EQ(size.rowsTitle, "Double");
    EXPECT_EQ(size.sizeTitle, "Smaller");
    EXPECT_EQ(size.sizeLabel, "Smaller keys");
    EXPECT_EQ(size.sizeSymbol, "minus.magnifyingglass");
    // One unit wider crosses the threshold, so the range text returns and the spacing goes from 2
    // to 5. Testing both sides pins the comparison exactly.
    in.width = 335;
    EXPECT_TRUE(pianoSize(in).rangeShown);
    EXPECT_EQ(pianoSize(in).spacing, 5);
}

// A move clamps the window to 0 … 5 and returns the computer octave that suits the window it
// landed on.
TEST(PianoSize, MovingTheWindowSuggestsTheComputerOctave) {
    // Indexed by the window reached, not the one left. The suggestion is the window plus 3, held
    // at 7, so windows 4 and 5 share the last octave.
    const std::int64_t suggested[] = {3, 4, 5, 6, 7, 7};
    for (std::int64_t from = 0; from <= 5; ++from) {
        for (std::int64_t step : {-1, 1}) {
            // Both edges are part of the loop: from 0 a step of -1 stays at 0 and suggests 3, and
            // from 5 a step of 1 stays at 5 and suggests 7.
            const auto moved = movedPiano(from, step);
            EXPECT_EQ(moved.oct, std::clamp<std::int64_t>(from + step, 0, 5));
            EXPECT_EQ(moved.computerOctave, suggested[moved.oct]);
        }
    }
    // A step far larger than the range lands on the edge and does not wrap or overshoot.
    EXPECT_EQ(movedPiano(0, -9).oct, 0);
    EXPECT_EQ(movedPiano(5, 9).oct, 5);
    EXPECT_EQ(octaveRange(0).low, 1);
    EXPECT_EQ(octaveRange(0).high, 7);
    // Outside the catalogue there is nothing to reach but the default.
    EXPECT_EQ(octaveRange(-1).low, octaveRange(-1).high);
    // An index far past the last track must yield the default octave 4 and not read beyond the
    // catalogue.
    EXPECT_EQ(octaveRange(std::numeric_limits<std::int64_t>::max()).low, 4);
}

// The layout depends on the track first and the width second, so the table places neighbouring
// widths on both sides of each threshold.
TEST(Toolbar, LayoutByTrackWidthAndPractice) {
    using G = StageToolbar3::Group;
    using T = StageToolbar3::Trailing;
    struct Case {
        const char* name;
        ToolbarInputs3 in;
        bool narrow, compact;
        G group;
        T trailing;
        double spacing;
    };
    // A piano turns narrow below 1250, except during practice, where 600 still gives the full
    // group. A guitar turns compact below 750, or below 1030 when strumming. A compact stage
    // forces the compact group on the guitar at any tested width, even 3000, yet leaves the voice
    // track on its nameplate.
    const Case cases[] = {
        {"piano 1249", {.track = 0, .width = 1249}, true, false, G::narrowPiano, T::none, 4},
        {"piano 334", {.track = 0, .width = 334}, true, false, G::narrowPiano, T::none, 2},
        {"piano 1250", {.track = 0, .width = 1250}, false, false, G::piano, T::options, 7},
        {"piano game", {.track = 0, .practice = true, .width = 600}, false, false, G::piano, T::practiceRange, 7},
        {"guitar strum 1029", {.track = 1, .strum = true, .width = 1029}, false, true, G::compact, T::none, 7},
        {"guitar strum 1030", {.track = 1, .strum = true, .width = 1030}, false, false, G::nameplate, T::options, 7},
        {"guitar 749", {.track = 1, .width = 749}, false, true, G::compact, T::none, 7},
        {"guitar 750", {.track = 1, .width = 750}, false, false, G::nameplate, T::options, 7},
        {"guitar compact stage", {.track = 1, .compactStage = true, .width = 3000}, false, true, G::compact, T::none, 7},
        {"voice narrow", {.track = 4, .compactStage = true, .width = 300}, false, false, G::nameplate, T::options, 7},
        {"drums 700", {.track = 3, .width = 700}, false, true, G::compact, T::none, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = stageToolbar(c.in);
        EXPECT_EQ(t.narrowPiano, c.narrow);
        EXPECT_EQ(t.compact, c.compact);
        EXPECT_EQ(t.group, c.group);
        EXPECT_EQ(t.trailing, c.trailing);
        EXPECT_EQ(t.spacing, c.spacing);
    }
    // The voice track has no MIDI button, while the drums do.
    EXPECT_FALSE(stageToolbar({.track = 4}).midi);
    EXPECT_TRUE(stageToolbar({.track = 3}).midi);
    // The MIDI button has its own width threshold, 395, separate from the one that makes the piano
    // narrow.
    EXPECT_TRUE(stageToolbar({.track = 0, .width = 394}).midiCompact);
    EXPECT_FALSE(stageToolbar({.track = 0, .width = 395}).midiCompact);
    // A compact stage gets taller buttons, 44 against 28, whatever the track.
    EXPECT_EQ(stageToolbar({.compactStage = true}).buttonHeight, 44);
    EXPECT_EQ(stageToolbar({}).buttonHeight, 28);

    // With length 5 the text follows practiceHigh, which moves the two octaves shown up by one,
    // from C3 – C5 to C4 – C6.
    EXPECT_EQ(stageToolbar({.track = 0, .practice = true, .practiceLength = 5, .practiceHigh = false}).practiceRange,
              "C3 – C5");
    EXPECT_EQ(stageToolbar({.track = 0, .practice = true, .practiceLength = 5, .practiceHigh = true}).practiceRange,
              "C4 – C6");
    // practiceHigh is left at its default here, and length 8 gives the upper range.
    EXPECT_EQ(stageToolbar({.track = 0, .practice = true, .practiceLength = 8}).practiceRange, "C4 – C6");

    // The three results fit a width less 66, held between 240 and 570: 420 gives 354, 200 would
    // give 134 and is raised to 240, and 700 would give 634 and is cut to 570.
    EXPECT_EQ(pedalboardWidth(420), 354);
    EXPECT_EQ(pedalboardWidth(200), 240);
    EXPECT_EQ(pedalboardWidth(700), 570);
}

// Two rules decide the left part of the options: keyMode says whether an instrument can swap
// between strings and keys, and optionGroup says which controls it has at all.
TEST(Toolbar, KeyModeAndTheOptionGroupPerInstrument) {
    struct Case {
        const char* name;
        std::int64_t track;
        bool strings;
        bool surfaceSwitch;
        const char* title;
        bool magnify;
    };
    // The title names the surface a press would switch to, not the one showing. With the strings
    // up it reads 键盘 (keys), and with the keys up it reads 弦列 (strings). The guzheng rows show
    // that magnify belongs to its keys and not to its strings, while the harp has it on the
    // strings too.
    const Case cases[] = {
        {"piano", 0, false, false, "弦列", false},     {"harp board", 6, true, true, "键盘", true},
        {"guzheng board", 7, true, true, "键盘", false}, {"guzheng keys", 7, false, true, "弦列", true},
        {"cello", 11, false, false, "弦列", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mode = keyMode(c.track, c.strings, false);
        EXPECT_EQ(mode.surfaceSwitch, c.surfaceSwitch);
        // The title matters only where there is a switch, so the titles in the piano and cello
        // rows are never compared.
        if (c.surfaceSwitch) { EXPECT_EQ(mode.surfaceTitle, c.title); }
        EXPECT_EQ(mode.magnify, c.magnify);
    }
    // The third argument picks English. The title again names the other surface, so strings
    // showing gives "Keys".
    EXPECT_EQ(keyMode(6, true, true).surfaceTitle, "Keys");
    EXPECT_EQ(keyMode(6, false, true).surfaceTitle, "Strings");

    using L = OptionGroup3::Lead;
    // Four tracks cover the different outcomes: piano leads with the key mode, guitar with
    // strings, and drums and voice with nothing. Drums keep velocity without an octave, and voice
    // has neither.
    const auto piano = optionGroup(0), guitar = optionGroup(1), drums = optionGroup(3), voice = optionGroup(4);
    EXPECT_EQ(piano.lead, L::keyMode);
    EXPECT_TRUE(piano.octave && piano.velocity);
    EXPECT_EQ(guitar.lead, L::strings);
    EXPECT_EQ(drums.lead, L::none);
    EXPECT_FALSE(drums.octave);
    EXPECT_TRUE(drums.velocity);
    EXPECT_EQ(voice.lead, L::none);
    EXPECT_FALSE(voice.octave || voice.velocity);
}

// ---- Over the real stage ---------------------------------------------------------------------------------

class Controls : public stage::testing::StageTest {
public:
    // Owns the stage that controls points at. Members are destroyed in reverse order, so controls
    // goes first and its pointer never outlives the studio.
    std::unique_ptr<stage::Studio> studio;
    StageControls3 controls;

    // Gives the test a new studio with the given track selected. It may be called several times in
    // one test, and nothing set on the previous studio carries over.
    void open(std::int64_t track) {
        // Detach before the assignment below destroys the old studio, or controls would be left
        // holding a dangling pointer.
        controls.setStage(nullptr);
        studio = make();
        studio->setProducing(false);
        advance(*studio, 100'000);
        // Tracks from 5 up are toggled into the song first, so that the select below finds them
        // there. The song is changed as a copy and then handed back whole.
        if (track >= 5) {
            Song song = studio->song();
            stage::toggle(song, track);
            studio->setSong(song);
        }
        studio->select(track, 0);
        // Attach last, so the controls first see the studio with its song and track already in
        // place.
        controls.setStage(studio.get());
    }
};

// Choosing a voice must be a single undo step that also lets go of sounding notes, and choosing
// the current voice must do neither.
TEST_F(Controls, TheVoiceMenuIsOneToneStepAndSkipsTheCurrentVoice) {
    frame::StudioLanguage::shared().setEnglish(false);
    open(0);
    studio->hit(7, 64, 0.5);
    // Without a note really held, the later checks on held() would prove nothing, so the test
    // stops here if the hit did not register.
    ASSERT_FALSE(studio->held().empty());
    const QString before = studio->undoTitleText();

    controls.chooseVoice(controls.voice());
    EXPECT_EQ(studio->undoTitleText(), before) << "the current voice records nothing";
    EXPECT_FALSE(studio->held().empty()) << "and releases nothing";

    // Index 4 is felt. The new voice differs from concert, so this time the held note is released
    // and the undo title changes.
    controls.chooseVoice(4);
    EXPECT_EQ(studio->song().piano, PianoVoice::felt);
    EXPECT_EQ(controls.voice(), 4);
    EXPECT_TRUE(studio->held().empty());
    EXPECT_NE(studio->undoTitleText(), before);
    // One step back is enough to return to concert, which shows that the change was recorded as a
    // single step.
    studio->moveHistory(false);
    EXPECT_EQ(studio->song().piano, PianoVoice::concert);

    // The ten voices have indexes 0 … 9, so -1 and 10 are the nearest values outside on each side.
    // Both are ignored and concert stays.
    controls.chooseVoice(-1);
    controls.chooseVoice(10);
    EXPECT_EQ(studio->song().piano, PianoVoice::concert);
    EXPECT_EQ(controls.voiceTitles().size(), 10);
}

TEST_F(Controls, RowsSizeAndArrowsReleaseHeldNotesAndMoveTheKeys) {
    open(0);
    controls.setWidth(1000);
    // Counts the requests to move the computer octave, so the test can tell a press that moved
    // something from one at the edge.
    QSignalSpy octave(&controls, &StageControls3::computerOctaveRequested);

    // Starts from a known single row, so the toggle below has one possible result.
    controls.setTwoRows(false);
    studio->hit(7, 64, 0.5);
    controls.toggleRows();
    // split() is an optional: true is a choice of two rows made by hand, and empty after
    // autoRows() means no choice is stored.
    EXPECT_EQ(studio->split(), std::optional<bool>(true));
    EXPECT_TRUE(studio->held().empty());
    controls.autoRows();
    EXPECT_EQ(studio->split(), std::nullopt);

    // The 49-key window: the arrows move the window and suggest its octave.
    studio->setOct(1);
    ASSERT_FALSE(controls.large());
    controls.stepDown();
    EXPECT_EQ(studio->oct(), 0);
    ASSERT_EQ(octave.count(), 1);
    // Window 0 suggests computer octave 3, the first entry of the table in the PianoSize test.
    EXPECT_EQ(octave.last().at(0).toInt(), 3);
    EXPECT_FALSE(controls.downEnabled());
    // At window 0 the press changes nothing and asks for nothing, so the count stays at 1.
    controls.stepDown();
    EXPECT_EQ(studio->oct(), 0);
    EXPECT_EQ(octave.count(), 1);

    // Large keys: the arrows step the computer octave and stop at the piano's reach.
    controls.toggleSize();
    ASSERT_TRUE(controls.large());
    // One below the top octave 7, so the first step up lands on the limit and the second is
    // ignored.
    controls.setComputerOctave(6);
    controls.stepUp();
    EXPECT_EQ(controls.computerOctave(), 7);
    EXPECT_FALSE(controls.upEnabled());
    controls.stepUp();
    EXPECT_EQ(controls.computerOctave(), 7);
    controls.toggleSize();
    EXPECT_FALSE(controls.large());

    // The octave control stops at the selected track's reach too.
    controls.setComputerOctave(1);
    EXPECT_FALSE(controls.lowerEnabled());
    controls.lowerOctave();
    EXPECT_EQ(controls.computerOctave(), 1);
    // The text is one lower than the stored octave: 1 reads C0 and 5 reads C4.
    EXPECT_EQ(controls.octaveText(), QStringLiteral("C0"));
    controls.setComputerOctave(5);
    EXPECT_EQ(controls.octaveText(), QStringLiteral("C4"));
}

TEST_F(Controls, HoldVelocityToneAndKeyHints) {
    open(0);
    // The fraction covers the MIDI velocities with a floor of 1, so the bottom of the fader does
    // not give 0.
    controls.setVelocityFraction(0);
    EXPECT_EQ(studio->velocity(), 1);
    controls.setVelocityFraction(1);
    EXPECT_EQ(studio->velocity(), 127);
    // Half of 127 is 63.5, and the fraction is dropped, giving 63.
    controls.setVelocityFraction(0.5);
    EXPECT_EQ(studio->velocity(), 63);
    // A NaN must leave the last velocity in place, because it cannot be turned into a valid whole
    // number.
    controls.setVelocityFraction(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(studio->velocity(), 63);
    // A direct value is cut down and not rounded, so 99.9 gives 99.
    controls.setVelocityValue(99.9);
    EXPECT_EQ(studio->velocity(), 99);

    controls.toggleSustain();
    EXPECT_TRUE(studio->sustain());

    // Opened first so the test can see openTone() close the options again.
    controls.setOptions(true);
    QSignalSpy sheet(studio.get(), &stage::Studio::sheetChanged);
    controls.openTone();
    EXPECT_EQ(studio->sheet(), "tone");
    EXPECT_FALSE(controls.options());
    // The sheet is already "tone", so a signal sent just on a change of value would stay at one.
    // The count of two shows that the second press asks again.
    controls.openTone();
    EXPECT_GE(sheet.count(), 2) << "the tone panel is asked for again even while it shows";

    // Without a game the key letters are the stored switch; with one they are the game's.
    const bool stored = controls.keyHints();
    controls.toggleKeyHints();
    EXPECT_EQ(controls.keyHints(), !stored);
    controls.toggleKeyHints();
    // The test keeps its own shared pointer, so it can read showKeys on the same game that the
    // controls change.
    auto game = std::make_shared<stage::Practice3>();
    studio->setPractice(game);
    controls.toggleKeyHints();
    EXPECT_TRUE(game->showKeys);
    EXPECT_EQ(controls.keyHints(), true);
    controls.toggleKeyHints();
    EXPECT_FALSE(game->showKeys);
    // With the game gone the stored switch is back in charge, and the toggles made during the game
    // have not altered it.
    studio->setPractice(nullptr);
    EXPECT_EQ(controls.keyHints(), stored);
}

TEST_F(Controls, PracticeStartsOnlyOnThePianoWhenIdle) {
    open(0);
    // Recording blocks the start even though the right track is selected.
    studio->setRec(true);
    controls.startPractice();
    EXPECT_EQ(studio->practice(), nullptr);
    studio->setRec(false);
    // Replaces the studio, so the guitar is tried without any recording state left over from
    // above.
    open(1);
    controls.startPractice();
    EXPECT_EQ(studio->practice(), nullptr);
    open(0);
    if (studio->readyForPractice()) {
        controls.startPractice();
        EXPECT_NE(studio->practice(), nullptr);
        EXPECT_EQ(controls.trailing(), QStringLiteral("practiceRange"));
        // The piano options' entry opens the same game on the performance desk.
        studio->pausePractice(true);
        controls.openPractice();
        ASSERT_NE(studio->practice(), nullptr);
        // Compares the running game with a default one. inputStart differs from one start to the
        // next, so it is copied over, and the equality then covers the remaining fields.
        EXPECT_EQ(*studio->practice(), [&] {
            stage::Practice3 fresh;
            fresh.inputStart = studio->practice()->inputStart;
            return fresh;
        }());
    }
}

TEST_F(Controls, PedalsFloatOrToggleTheDesksBoard) {
    open(1);
    // Read first, so the test holds whichever way the desk starts.
    const bool board = studio->showBoard();
    controls.pressPedals();
    EXPECT_EQ(studio->showBoard(), !board);
    EXPECT_EQ(controls.pedalsOn(), !board);
    // From here a press opens the popover and pedalsOn() follows that, where before it followed
    // the desk's board.
    controls.setFloatingPedals(true);
    controls.pressPedals();
    EXPECT_TRUE(controls.pedals());
    EXPECT_TRUE(controls.pedalsOn());
    controls.setFloatingPedals(false);
    EXPECT_FALSE(controls.pedals()) << "changing the switch closes the popover";
}

// ---- The toolbar hosted in the stage --------------------------------------------------------------------

class HostedToolbar : public Controls {
public:
    // Loads Stage.qml over the current studio and waits for it to settle. The scene uses the
    // studio by pointer, so it must be gone before the next open() replaces it.
    std::unique_ptr<Scene> show(QSize size, QVariantMap extra = {}) {
        QVariantMap props{{"stage", QVariant::fromValue<QObject*>(studio.get())},
                          {"skinName", QStringLiteral("classic")},
                          {"width", size.width()},
                          {"height", size.height()}};
        // Inserting a map overwrites equal keys, so a skinName in extra replaces "classic" above.
        props.insert(extra);
        auto scene = std::make_unique<Scene>(QStringLiteral("Stage.qml"), props);
        scene->settle();
        return scene;
    }
    // Tells whether an item of this name is visible, so an item that exists but is hidden counts
    // as absent.
    static bool shown(QQuickItem* root, const char* name) {
        return Scene::searchVisible(root, QString::fromLatin1(name)) != nullptr;
    }
};

TEST_F(HostedToolbar, ControlsShowByTrackAndWidth) {
    struct Case {
        const char* name;
        std::int64_t track;
        int width;
        std::vector<const char*> present, absent;
    };
    // These rows repeat some of the layout rules on the real QML. At 700 a piano has its "more"
    // menu in place of the options, and at 1700 the separate controls are out and that menu is
    // gone.
    const Case cases[] = {
        {"narrow piano", 0, 700, {"midiButton", "rowsButton", "pianoMore"},
         {"keyHintsButton", "pinButton", "instrumentOptions", "nameplate"}},
        {"wide piano", 0, 1700, {"voiceMenu", "rowsButton", "practiceButton", "keyHintsButton", "pinButton",
                                 "instrumentOptions", "holdButton", "keyControls", "velocityFader", "toneButton"},
         {"pianoMore", "magnifyButton"}},
        {"wide guitar", 1, 1700, {"pedalsButton", "nameplate", "strumSwitch", "fretMenu", "instrumentOptions"},
         {"instrumentMore", "pinButton"}},
        {"compact drums", 3, 700, {"midiButton", "compactName", "instrumentMore"}, {"holdButton", "nameplate"}},
        {"voice", 4, 1000, {"nameplate", "toneButton"}, {"midiButton", "velocityFader", "keyControls"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.track);
        // The scene lives for one pass of the loop, so it is destroyed before open() in the next
        // pass destroys the studio it shows.
        auto scene = show({c.width, 440});
        for (const char* name : c.present) EXPECT_TRUE(shown(scene->root(), name)) << name;
        for (const char* name : c.absent) EXPECT_FALSE(shown(scene->root(), name)) << name;
    }
}

TEST_F(HostedToolbar, TheArrowsWriteTheHostsOctave) {
    open(0);
    // Window 2, so a step of 1 reaches 3, for which the suggested computer octave is 6.
    studio->setOct(2);
    auto scene = show({1000, 440});
    auto* host = scene->root();
    const int before = host->property("computerOctave").toInt();
    // The instrument is loaded inside the item named "host", and its controls object is the one
    // QML created, not the fixture's own controls.
    auto* instrument = Scene::search(host, QStringLiteral("host"))->property("item").value<QQuickItem*>();
    ASSERT_NE(instrument, nullptr);
    auto* controls = instrument->property("controls").value<StageControls3*>();
    ASSERT_NE(controls, nullptr);
    controls->movePiano(1);
    scene->settle();
    EXPECT_EQ(studio->oct(), 3);
    EXPECT_EQ(instrument->property("computerOctave").toInt(), 6);
    // Shows that the host did not start at 6, so the value read above came from the move.
    EXPECT_NE(before, 6);
}

// Each menu opens under its own face when the face is pressed, in every skin.
TEST_F(HostedToolbar, MenusOpenUnderTheirFaces) {
    QDir().mkpath(QStringLiteral(QUILLMAR_SCREENS));
    struct Case {
        const char* name;
        std::int64_t track;
        const char* face;
        std::size_t entries;
    };
    // Zero entries means the count is taken from voiceTitles() at run time, while the fret menu is
    // held to 24.
    const Case cases[] = {{"voice", 0, "voiceMenu", 0}, {"fret", 1, "fretMenu", 24}};
    for (const char* skin : {"classic", "sky"})
        for (bool english : {false, true})
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.name) + " " + skin + (english ? " en" : " zh"));
                frame::StudioLanguage::shared().setEnglish(english);
                open(c.track);
                // The studio has its own language flag beside the shared one, and both are set so
                // the whole scene is in one language.
                studio->setEnMode(english);
                auto scene = show({1700, 1000}, {{"skinName", QString::fromLatin1(skin)}});
                auto* face = Scene::searchVisible(scene->root(), QString::fromLatin1(c.face));
                ASSERT_NE(face, nullptr);
                auto* menu = face->property("menu").value<QObject*>();
                ASSERT_NE(menu, nullptr);
                EXPECT_FALSE(menu->property("visible").toBool());
                // Emits the face's signal directly, with no mouse event, so the test does not
                // depend on where the face lies.
                QMetaObject::invokeMethod(face, "clicked");
                scene->settle(300);
                ASSERT_TRUE(menu->property("visible").toBool());
                const std::size_t entries = c.entries ? c.entries : controls.voiceTitles().size();
                EXPECT_EQ(menu->property("count").toInt(), static_cast<int>(entries));
                // The entries read against the menu's own fill, whatever ink the panel around sets.
                EXPECT_GT(quillmar::testing::menuContrast(menu), 120);
                // Right under the face, at its leading edge.
                EXPECT_NEAR(menu->property("x").toReal(), 0, 1);
                // The menu's y is relative to its face, so a value equal to the face's height puts
                // its top edge at the face's bottom, within one unit.
                EXPECT_NEAR(menu->property("y").toReal(), face->height(), 1);
                // Name, skin and language are all part of the file name, so no combination
                // overwrites another.
                const QString file = QStringLiteral(QUILLMAR_SCREENS "/stage-menu-%1-%2-%3.png")
                                         .arg(QString::fromLatin1(c.name), QString::fromLatin1(skin),
                                              english ? QStringLiteral("en") : QStringLiteral("zh"));
                EXPECT_TRUE(scene->grab().save(file));
                QMetaObject::invokeMethod(menu, "close");
            }
    frame::StudioLanguage::shared().setEnglish(false);
}

// Renders each shot in two skins and two languages, 5 × 2 × 2 = 20 images. The one thing checked
// is that the file can be saved; the picture itself is not compared.
TEST_F(HostedToolbar, Screenshots) {
    QDir().mkpath(QStringLiteral(QUILLMAR_SCREENS));
    struct Shot {
        const char* name;
        std::int64_t track;
        QSize size;
        bool options;
    };
    const Shot shots[] = {{"toolbar-piano-wide", 0, {1700, 440}, false},
                          {"toolbar-piano-narrow", 0, {760, 440}, false},
                          {"toolbar-piano-options", 0, {760, 520}, true},
                          {"toolbar-guzheng", 7, {1400, 440}, false},
                          {"toolbar-drums-compact", 3, {700, 440}, true}};
    for (const char* skin : {"classic", "sky"}) {
        for (bool english : {false, true}) {
            frame::StudioLanguage::shared().setEnglish(english);
            for (const auto& shot : shots) {
                open(shot.track);
                studio->setEnMode(english);
                auto scene = show(shot.size, {{"skinName", QString::fromLatin1(skin)}});
                if (shot.options) {
                    auto* instrument =
                        Scene::search(scene->root(), QStringLiteral("host"))->property("item").value<QQuickItem*>();
                    // The options are opened on the loaded instrument after the first settle, so a
                    // second settle is needed before the grab.
                    instrument->setProperty("options", true);
                    scene->settle();
                }
                const QString file = QStringLiteral(QUILLMAR_SCREENS "/stage-%1-%2-%3.png")
                                         .arg(QString::fromLatin1(shot.name), QString::fromLatin1(skin),
                                              english ? QStringLiteral("en") : QStringLiteral("zh"));
                EXPECT_TRUE(scene->grab().save(file));
            }
        }
    }
    // Later tests in this process read the same shared setting.
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::instrument
