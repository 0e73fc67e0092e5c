/*
 * Tests the performance stage on three levels. Layout functions such as stageFrame,
 * keyboardLayout, neckLayout and drumLayout are checked by exact numbers without a window;
 * painters draw into a QImage whose pixels are read back; and Stage.qml runs over a real Studio,
 * where clicks and controls must change the Studio and the view must follow. Tests on the Stage
 * fixture call open() first, because it creates the Studio that the scenes and controls are then
 * given. The shared language is process-wide, so tests that switch it to English set it back at
 * their end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

#include "frame/PerformanceKeys.h"
#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "instruments/InstrumentViews3.h"
#include "instruments/Drums3.h"
#include "instruments/Neck3.h"
#include "instruments/StageFrame3.h"
#include "instruments/StringControls3.h"
#include "instruments/ToneDials3.h"
#include "instruments/VoiceStage3.h"
#include "stage/SongEdits.h"
#include "stage/StageFixture.h"
#include "strings/Kit.h"
#include "strings/PlaySurface.h"

namespace quillmar::instrument {
namespace {

using quillmar::testing::Scene;

// Both ends are included: span(48, 72) is the 25 keys of two octaves and their closing C. With
// `lo` above `hi` the result is empty.
std::vector<std::int64_t> span(std::int64_t lo, std::int64_t hi) {
    std::vector<std::int64_t> out;
    for (auto p = lo; p <= hi; ++p) out.push_back(p);
    return out;
}

// ---- The frame and its pitch tables ------------------------------------------------------------------------

TEST(StageFrame, DialsRowsAndKeysByWidth) {
    // An unset `split` leaves the number of rows to the width, while true or false forces it.
    // `keys` 0 means that the row does not check the note count.
    struct Case {
        const char* name;
        double W, H;
        std::int64_t track;
        std::optional<bool> split;
        bool floating;
        bool dials, twoRows;
        double surface;
        std::size_t keys;
    };
    // Piano with `large`, `pinDials` and `split` off unless the row says otherwise (doubleLarge off too,
    // so two rows show the 49-key window).
    const Case cases[] = {
        {"970 never shows the dials", 970, 400, 5, std::nullopt, false, false, false, 970, 0},
        {"336 high allows them", 971, 336, 5, std::nullopt, false, true, false, 773, 0},
        {"335 high does not", 971, 335, 5, std::nullopt, false, false, false, 971, 0},
        {"88 keys fill 1800", 1800, 400, 0, std::nullopt, false, false, false, 1800, 88},
        {"1914 keeps 1716 for 88 keys", 1914, 400, 0, std::nullopt, false, true, false, 1716, 88},
        {"1700 falls back to 49", 1700, 400, 0, std::nullopt, false, true, false, 1502, 49},
        {"two rows below 750", 749, 400, 0, std::nullopt, false, false, true, 749, 49},
        {"one row at 750", 750, 400, 0, std::nullopt, false, false, false, 750, 49},
        {"floating pedals raise it to 1100", 1099, 400, 0, std::nullopt, true, true, true, 901, 49},
        {"forced one row at 500", 500, 400, 0, false, false, false, false, 500, 49},
        {"forced two rows at 1800", 1800, 400, 0, true, false, false, true, 1800, 88},
    };
    // The dials cost 198 points: 971 leaves 773, and 1914 leaves 1716, just enough for 88 keys. At
    // 1800 they would leave 1602, so they give way and the 88 keys stay. At 1700 even the full
    // width is below 1716, so the dials show and the keyboard falls back to 49 keys.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StageInputs3 in{.track = c.track, .split = c.split, .doubleLarge = false, .floatingPedals = c.floating};
        const auto f = stageFrame(in, c.W, c.H);
        EXPECT_EQ(f.dials, c.dials);
        EXPECT_EQ(f.twoRows, c.twoRows);
        EXPECT_DOUBLE_EQ(f.surfaceWidth, c.surface);
        if (c.keys) { EXPECT_EQ(notes(in, f.twoRows, f.surfaceWidth).size(), c.keys); }
    }
}

TEST(StageFrame, PracticeShowsOneRowOfTwentyFiveKeysAndNothingElse) {
    for (auto [length, high, lo] : {std::tuple{5, false, 48}, std::tuple{5, true, 60}, std::tuple{3, false, 60}}) {
        // `split`, the key hints and the pinned dials are all switched on, to show that practice
        // overrides each of them.
        StageInputs3 in{.track = 0, .practice = StageInputs3::Practice{.length = length, .high = high}, .split = true,
                        .showKeyHints = true, .pinDials = true};
        const auto f = stageFrame(in, 1400, 500);
        EXPECT_FALSE(f.twoRows);
        EXPECT_FALSE(f.dials);
        EXPECT_FALSE(f.hint);
        EXPECT_EQ(notes(in, f.twoRows, 1400), span(lo, lo + 24));
    }
}

TEST(StageFrame, ThePitchesOfEachSurface) {
    StageInputs3 harp{.track = 6};
    EXPECT_EQ(notes(harp, false, 900), span(24, 103));  // strings off: a chromatic keyboard of 80 keys
    harp.strings = true;
    // The strings are tuned to the white keys, seven to the octave: six octaves from 24 give 42,
    // and 96, 98, 100, 101 and 103 make 47.
    const auto strings = notes(harp, false, 900);
    ASSERT_EQ(strings.size(), 47u);
    EXPECT_EQ(strings.front(), 24);
    EXPECT_EQ(strings.back(), 103);
    harp.magnify = true;
    harp.computerOctave = 4;
    // The magnified window starts at the C of the computer octave, 4 × 12 = 48, and holds 15
    // strings, which is two octaves and the next C (72).
    const auto window = notes(harp, false, 900);
    ASSERT_EQ(window.size(), 15u);
    EXPECT_EQ(window.front(), 48);
    harp.computerOctave = 9;  // no string reaches 108: from the first string, then lowered to the last 15
    EXPECT_EQ(notes(harp, false, 900).front(), 24);
    // Octave 8 starts at 96, where only five strings are left. The window moves down until it is
    // full, so it still has 15 strings and ends on the last one.
    harp.computerOctave = 8;
    EXPECT_EQ(notes(harp, false, 900).back(), 103);
    EXPECT_EQ(notes(harp, false, 900).size(), 15u);

    StageInputs3 guzheng{.track = 7, .strings = true};
    // Five strings to the octave: four octaves from 38 make 20, and the closing 86 = 38 + 48 is
    // the 21st.
    const auto zheng = notes(guzheng, false, 900);
    ASSERT_EQ(zheng.size(), 21u);
    EXPECT_EQ(zheng.front(), 38);
    EXPECT_EQ(zheng.back(), 86);
    StageInputs3 guqin{.track = strings::guqinIndex3, .strings = true};
    // The expected range is read from the pitch tables, so this line follows them if the guqin's
    // range changes.
    EXPECT_EQ(notes(guqin, false, 900), span(low()[79], high()[79]));
    // An index past the last track or below 0 gives an empty list, not the range of some other
    // track.
    EXPECT_TRUE(notes(StageInputs3{.track = 107}, false, 900).empty());
    EXPECT_TRUE(notes(StageInputs3{.track = -1}, false, 900).empty());
}

TEST(StageFrame, HintLines) {
    const std::string keysZh = "白键 A–K / Q–I  ·  黑键 C V B N M / 2 3 5 6 7  ·  Shift 升半音  ·  Z / X 换八度";
    const std::string keysEn =
        "White A–K / Q–I   ·   Black C V B N M / 2 3 5 6 7   ·   Shift for sharps   ·   Z / X octave";
    // An unset `hint` means that no line is shown. The piano shows its keys only with
    // `showKeyHints`, while the drums and string surfaces show theirs without it. The voice has
    // none even with the switch on. A harp without its strings is a keyboard and reads like one. A
    // low stage, focused keys or floating pedals remove the line.
    struct Case {
        StageInputs3 in;
        double H;
        std::optional<std::string> hint;
    };
    const Case cases[] = {
        {{.track = 0}, 400, std::nullopt},
        {{.track = 0, .showKeyHints = true}, 400, keysZh},
        {{.track = 0, .english = true, .showKeyHints = true}, 400, keysEn},
        {{.track = 3}, 400, "鼓组 · A S D F G H J K Q W E"},
        {{.track = 3, .english = true}, 400, "Kit · A S D F G H J K Q W E"},
        {{.track = 4, .showKeyHints = true}, 400, std::nullopt},
        {{.track = 6, .strings = true}, 400, "红弦 C · 蓝弦 F · 横向滑过琴弦琶奏"},
        {{.track = 6, .strings = true, .english = true}, 400, "Red C · Blue F · Sweep across the strings for a glissando"},
        {{.track = 7, .strings = true}, 400, "绿弦 A · 沿右侧上下刮奏"},
        {{.track = strings::guqinIndex3, .strings = true, .english = true}, 400,
         "Pluck open strings on the right · Play stopped notes at the marked positions"},
        {{.track = 6}, 400, keysZh},
        {{.track = 3}, 310, std::nullopt},
        {{.track = 3, .focusedKeys = true}, 400, std::nullopt},
        {{.track = 3, .floatingPedals = true}, 400, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.track);
        EXPECT_EQ(stageFrame(c.in, 900, c.H).hint, c.hint);
    }
    // Both the track and the tone count: the guitar is electric with "electric" or "muted" but not
    // with "steel", and the bass is not, whatever its tone.
    EXPECT_TRUE(electric(1, "electric"));
    EXPECT_TRUE(electric(1, "muted"));
    EXPECT_FALSE(electric(1, "steel"));
    EXPECT_FALSE(electric(2, "electric"));
    EXPECT_EQ(stageFrame({.focusedKeys = true}, 900, 400).spacing, 0);
    EXPECT_EQ(stageFrame({.compactStage = true}, 900, 400).padding, 3);
}

// ---- The keyboard ----------------------------------------------------------------------------------------

TEST(Keyboard, PianoWindows) {
    // The arguments are the computer octave, the window, the large switch and the width. Windows
    // run from 0 to 5, and values outside are clamped: -3 gives window 0 and 9 gives window 5.
    EXPECT_EQ(PianoWindow3::notes(4, 0, false, 900), span(21, 69));
    EXPECT_EQ(PianoWindow3::notes(4, 4, false, 900), span(60, 108));
    EXPECT_EQ(PianoWindow3::notes(4, 5, false, 900), span(61, 109));
    EXPECT_EQ(PianoWindow3::notes(4, -3, false, 900), span(21, 69));
    EXPECT_EQ(PianoWindow3::notes(4, 9, false, 900), span(61, 109));
    // Large keys ignore the window and show 25 keys from the C of the computer octave, 7 × 12 =
    // 84. Octave 1 would start at 12, below the piano's lowest key, so it is lifted to 21. Even
    // 2000 points of width still give 25 keys.
    EXPECT_EQ(PianoWindow3::notes(7, 0, true, 900), span(84, 108));
    EXPECT_EQ(PianoWindow3::notes(1, 0, true, 900), span(21, 45));
    EXPECT_EQ(PianoWindow3::notes(4, 0, true, 2000), span(48, 72));
    // 88 keys need the full 1716 points. A tenth of a point less falls back to window 2, which
    // starts at 36.
    EXPECT_EQ(PianoWindow3::notes(4, 2, false, 1716), span(21, 108));
    EXPECT_EQ(PianoWindow3::notes(4, 2, false, 1715.9), span(36, 84));
}

TEST(Keyboard, KeyZonesAndSizes) {
    StageInputs3 in{.track = 0, .oct = 2, .singleLarge = false};
    const auto full = keyboardLayout(in, 1716, 300, false);
    ASSERT_EQ(full.pitches.size(), 88u);
    // 52 white keys share 1716 points, so each is 33 wide and nothing scrolls.
    EXPECT_EQ(full.perRow, 52);
    EXPECT_DOUBLE_EQ(full.zones.front().rect.width(), 33);
    EXPECT_DOUBLE_EQ(full.contentWidth, 1716);
    EXPECT_EQ(full.band, 0);  // below 360 high

    const auto tall = keyboardLayout(in, 900, 400, false);
    // The band is taken from the height before the keys are laid out: 400 - 56 = 344. Two rows get
    // a lower band, and floating pedals or focused keys remove it.
    EXPECT_EQ(tall.band, 56);
    EXPECT_EQ(tall.keyHeight, 344);
    EXPECT_EQ(keyboardLayout(in, 900, 400, true).band, 32);
    EXPECT_EQ(keyboardLayout({.track = 0, .floatingPedals = true}, 900, 400, false).band, 0);
    EXPECT_EQ(keyboardLayout({.track = 0, .focusedKeys = true}, 900, 400, false).band, 0);

    // Two rows of 36 … 84 share 60: it is in both rows.
    in.doubleLarge = false;
    const auto rows = keyboardLayout(in, 700, 300, true);
    ASSERT_EQ(rows.pitches, span(36, 84));
    // Counts the zones of pitch 60, which ends the lower row and begins the upper one. Code that
    // looks up a key by pitch must therefore expect more than one zone.
    int sixties = 0;
    for (const auto& z : rows.zones) sixties += z.n == 60;
    EXPECT_EQ(sixties, 2);
    EXPECT_EQ(rows.zones.front().n, 60);  // the upper row first
    EXPECT_DOUBLE_EQ(rows.zones.front().rect.height(), 150);

    // Window 5 starts on C♯4: its first black key sits at x 0.
    in.oct = 5;
    const auto five = keyboardLayout(in, 900, 300, false);
    const auto sharp = std::find_if(five.zones.begin(), five.zones.end(), [](const auto& z) { return z.n == 61; });
    ASSERT_NE(sharp, five.zones.end());
    // A black key normally reaches over the white key on its left. There is none here, so the
    // rectangle is held at the edge and does not start at a negative x.
    EXPECT_EQ(sharp->rect.x(), 0);

    // Other tracks: 23-point keys, 51 when magnified, so the cello's keys scroll.
    StageInputs3 cello{.track = 11, .magnify = true};
    const auto wide = keyboardLayout(cello, 900, 300, false);
    EXPECT_EQ(wide.minWhite, 51);
    // The 29 white keys from C2 to C6 at 51 points each need 1479, more than the 900 on show.
    EXPECT_GT(wide.contentWidth, 900);
    // A zone to scroll to exists only where the keys are wider than the view. The piano fits into
    // 900, so it has nothing to follow.
    EXPECT_TRUE(followZone(wide, 11, 4, 900).has_value());
    EXPECT_FALSE(followZone(keyboardLayout({.track = 0}, 900, 300, false), 0, 4, 900));
}

TEST(Keyboard, HintsFollowTheSwitchAndPractice) {
    StageInputs3 in{.track = 0, .computerOctave = 4};
    EXPECT_FALSE(keyboardLayout(in, 900, 300, false).showHints);
    in.showKeyHints = true;
    EXPECT_TRUE(keyboardLayout(in, 900, 300, false).showHints);
    // In practice `showKeys` decides alone: the general switch is still on here, and the hints go
    // all the same.
    in.practice = StageInputs3::Practice{.showKeys = false};
    EXPECT_FALSE(keyboardLayout(in, 900, 300, false).showHints);
    in.practice->showKeys = true;
    EXPECT_TRUE(keyboardLayout(in, 900, 300, false).showHints);
    EXPECT_FALSE(keyboardLayout({.track = 5, .showKeyHints = true}, 900, 300, false).showHints);
    // Pitch 60 is the last key of the lower letter row (A to K) and the first of the upper one (Q
    // to I), so both letters stand on it.
    EXPECT_EQ(frame::PerformanceKeys{.track = 0}.pianoHints(4).at(60), "K/Q");
}

TEST(Keyboard, TheCanvasLightsHeldKeysInBothRows) {
    StageInputs3 in{.track = 0, .oct = 2, .doubleLarge = false};
    const auto rows = keyboardLayout(in, 700, 300, true);
    QImage image(700, 300, QImage::Format_ARGB32);
    // Filled black first, so a key that was not painted reads as red 0 and fails the checks below.
    image.fill(Qt::black);
    QPainter p(&image);
    KeyboardCanvas3::draw(p, rows, frame::StudioSkin::classic, {60}, {}, false);
    p.end();
    int lit = 0;
    for (const auto& z : rows.zones) {
        if (z.n != 60) continue;
        const QColor c = image.pixelColor(z.rect.center().toPoint());
        // The classic pressed fill runs from (255, 181, 74) to (255, 218, 145).
        EXPECT_EQ(c.red(), 255);
        // Over the whole gradient red exceeds blue by 181 down to 110, so 60 leaves room for
        // blending and still excludes a white key, whose channels are nearly equal.
        EXPECT_GT(c.red() - c.blue(), 60);
        ++lit;
    }
    EXPECT_EQ(lit, 2);
    // The neighbouring key is not held. Its high blue shows that the pressed colour stayed on its
    // own key.
    const QColor white = image.pixelColor(rows.zones[1].rect.center().toPoint());
    EXPECT_GT(white.blue(), 200);
}

// The loop has no expectations of its own: it passes if the layout and both painters return. 2000
// by 1 is wide enough for all 88 keys but leaves them almost no height.
TEST(Keyboard, DegenerateSizesDrawWithoutFaults) {
    for (auto [w, h] : {std::pair{1.0, 1.0}, std::pair{0.0, 0.0}, std::pair{2000.0, 1.0}}) {
        const auto k = keyboardLayout({.track = 0, .showKeyHints = true}, w, h, false);
        QImage image(8, 8, QImage::Format_ARGB32);
        QPainter p(&image);
        KeyboardCanvas3::draw(p, k, frame::StudioSkin::candy, {60}, frame::PerformanceKeys{}.pianoHints(4), false);
        KeyBand3::draw(p, w, h, 15, frame::StudioSkin::classic);
    }
    EXPECT_EQ(KeyBand3::caption(11).toStdString(), "CELLO   ·   C2 – C6");
    EXPECT_TRUE(KeyBand3::caption(200).isEmpty());
}

// ---- Voice strip and candy figures --------------------------------------------------------------------------

TEST(VoiceStrip, LevelsFillMirroredColumns) {
    // One row taller than the strip drawn into it, because a full column covers y 0 to 64, which
    // is 65 pixels.
    QImage image(40, 65, QImage::Format_ARGB32);
    // Draws the strip afresh and counts the red pixels in one column, which gives the height of
    // the bar at that x.
    const auto rowsLit = [&](std::vector<float> levels, int column) {
        image.fill(Qt::black);
        QPainter p(&image);
        VoiceStrip3::draw(p, 40, 64, levels, Qt::red);
        p.end();
        int n = 0;
        for (int y = 0; y < 65; ++y) n += image.pixelColor(column, y) == QColor(Qt::red);
        return n;
    };
    EXPECT_EQ(rowsLit({0.5f}, 10), 65);           // 32 ± 32, one point more: the whole strip
    // A level reaches 64 × level points to both sides of the middle: 0.25 gives 16 up, 16 down and
    // the middle line, 33 in all.
    EXPECT_EQ(rowsLit({0.25f}, 10), 33);          // the middle half
    EXPECT_EQ(rowsLit({0.0f}, 10), 1);            // still a one-point line
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(rowsLit({nan, 0.25f}, 5), 1);       // NaN draws as 0
    EXPECT_EQ(rowsLit({nan, 0.25f}, 30), 33);     // columns take levels by index
    // No levels draw nothing at all, whereas a level of 0 still leaves its line.
    EXPECT_EQ(rowsLit({}, 10), 0);
}

TEST(CandyStaff, TheLabel) {
    // A sounding pitch replaces the instrument's name and brings its own colour. Pitch -1 means
    // that nothing sounds, so the name returns on the neutral fill.
    EXPECT_EQ(CandyStaff3::label(QStringLiteral("钢琴"), 61), QStringLiteral("C♯4"));
    EXPECT_EQ(CandyStaff3::labelFill(61), QColor(0xFF, 0x90, 0xA8));
    EXPECT_EQ(CandyStaff3::label(QStringLiteral("钢琴"), -1), QStringLiteral("钢琴"));
    EXPECT_EQ(CandyStaff3::labelFill(-1), QColor(0xFF, 0xF9, 0xEA));
    QImage image(200, 56, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    CandyStaff3::draw(p, 200, 56, QStringLiteral("Piano"), 64, frame::StudioSkin::candy);
    p.end();
    EXPECT_EQ(image.pixelColor(100, 14), QColor(0xFF, 0xDB, 0x73));  // E4 on the Mi hue
}

// ---- Over the real stage -------------------------------------------------------------------------------------

class Stage : public stage::testing::StageTest {
public:
    std::unique_ptr<stage::Studio> studio;

    // Replaces the Studio, so whatever was given the former one must be closed or handed the new
    // one. Settings such as strings and strum start from their defaults again and have to be set
    // after this call.
    void open(std::int64_t track) {
        studio = make();
        studio->setProducing(false);
        advance(*studio, 100'000);
        // Tracks 0 to 4 can be selected as they are. Higher ones are first added to a copy of the
        // song, which is then set back.
        if (track >= 5) {
            Song song = studio->song();
            stage::toggle(song, track);
            studio->setSong(song);
        }
        studio->select(track, 0);
    }

    std::unique_ptr<Scene> show(QSize size = {1000, 440}, const QString& skin = QStringLiteral("candy"),
                                QVariantMap extra = {}) {
        QVariantMap props{{"stage", QVariant::fromValue<QObject*>(studio.get())},
                          {"skinName", skin},
                          {"width", size.width()},
                          {"height", size.height()}};
        // Entries of `extra` replace those with the same key, so a test can override the defaults
        // as well as add flags. They are in place when the scene is built, not set on it later.
        props.insert(extra);
        auto scene = std::make_unique<Scene>(QStringLiteral("Stage.qml"), props);
        scene->settle();
        return scene;
    }
};

TEST_F(Stage, DialsShowTheDefaultsAndOneStepPerDrag) {
    open(0);
    frame::StudioLanguage::shared().setEnglish(false);
    studio->setEnMode(false);
    // The model is used without a scene, so these checks do not depend on the layout of the stage.
    ToneDials3 dials;
    dials.setStage(studio.get());
    EXPECT_EQ(dials.values(), (QVariantList{0.75, 0.5, 0.5, 0.15}));
    QStringList shown;
    for (const auto& v : dials.values()) shown << ToneDials3::percent(v.toDouble());
    EXPECT_EQ(shown, (QStringList{"75", "50", "50", "15"}));
    EXPECT_EQ(dials.labels(), (QStringList{"音量", "亮度", "衰减", "空间"}));

    const auto before = studio->history().undoAction();
    // Each offset is measured from the start of the drag, and up is negative. The last one
    // decides: 36.25 points raise 0.5 by 0.25, about 145 points for the full range. Were the three
    // added up, the dial would read about 96.
    dials.drag(1, -10);
    dials.drag(1, -20);
    dials.drag(1, -36.25);
    // Closes the drag, so that the moves since its start form one undo step.
    dials.end();
    EXPECT_EQ(ToneDials3::percent(dials.tones()[1]), "75");
    ASSERT_EQ(studio->song().tones.at(0).size(), 4u);  // the first drag stores all four
    EXPECT_EQ(studio->history().undoAction(), document::StudioAction3::tone);
    studio->moveHistory(false);
    EXPECT_DOUBLE_EQ(dials.tones()[1], 0.5);  // the whole drag was one step
    EXPECT_EQ(studio->history().undoAction(), before);

    // Offsets far beyond the travel stop at 1 and 0. Both belong to one drag, and the second again
    // counts from where that drag started, not from 1.
    dials.drag(0, -1000);
    EXPECT_DOUBLE_EQ(dials.tones()[0], 1);
    dials.drag(0, 1000);
    EXPECT_DOUBLE_EQ(dials.tones()[0], 0);
    dials.end();
    dials.reset();
    EXPECT_EQ(dials.values(), (QVariantList{0.75, 0.5, 0.5, 0.15}));
    studio->moveHistory(false);
    EXPECT_DOUBLE_EQ(dials.tones()[0], 0);  // reset was its own step
    studio->setEnMode(true);
    EXPECT_EQ(dials.labels(), (QStringList{"Gain", "Bright", "Decay", "Space"}));
    studio->setEnMode(false);
    frame::StudioLanguage::shared().setEnglish(false);
}

TEST_F(Stage, TheSurfaceFollowsTheTrack) {
    struct Case {
        std::int64_t track;
        bool strings;
        QSize size;
        QVariantMap flags;
        std::vector<const char*> present, absent;
    };
    // The harp appears twice, since its surface depends on the strings switch: a board of strings
    // when on, a keyboard when off.
    const Case cases[] = {
        {0, false, {1000, 440}, {}, {"keyboard", "keys", "play", "dials", "toolbar"}, {"drums", "neck", "voice", "board"}},
        {0, false, {970, 440}, {}, {"keyboard"}, {}},
        {3, false, {1000, 440}, {}, {"drums", "kitSurface", "hint"}, {"keyboard"}},
        {4, false, {1000, 440}, {}, {"voice", "voiceButton"}, {"keyboard"}},
        {6, true, {1000, 440}, {}, {"board", "hint"}, {"keyboard"}},
        {6, false, {1000, 440}, {}, {"keyboard"}, {"board"}},
        {1, false, {1000, 440}, {}, {"neck"}, {"drums"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        open(c.track);
        studio->setStrings(c.strings);
        auto scene = show(c.size, QStringLiteral("classic"), c.flags);
        for (const char* name : c.present) {
            auto* item = scene->find<QQuickItem>(name);
            EXPECT_TRUE(item && item->isVisible()) << name;
        }
        for (const char* name : c.absent) {
            // An absent surface may not exist at all or may exist and be hidden, and both count. A
            // plain search is used so that a missing item is a normal result.
            auto* item = Scene::search(scene->root(), QString::fromLatin1(name));
            EXPECT_TRUE(!item || !item->isVisible()) << name;
        }
    }
    // At 970 the dials never show.
    open(5);
    auto scene = show({970, 440});
    auto* dials = Scene::search(scene->root(), QStringLiteral("dials"));
    EXPECT_TRUE(!dials || !dials->isVisible());
}

TEST_F(Stage, FocusedKeysHideTheToolbar) {
    open(0);
    auto scene = show({1000, 440}, QStringLiteral("classic"), {{"focusedKeys", true}});
    auto* toolbar = scene->find<QQuickItem>("toolbar");
    ASSERT_TRUE(toolbar);
    // Focused keys fold the toolbar to height 0 but keep the item, so it must also be disabled and
    // not merely flat.
    EXPECT_EQ(toolbar->height(), 0);
    EXPECT_FALSE(toolbar->isEnabled());
    auto* dials = Scene::search(scene->root(), QStringLiteral("dials"));
    EXPECT_TRUE(!dials || !dials->isVisible());
}

TEST_F(Stage, AClickOnAKeyPlaysItAndLightsIt) {
    open(0);
    auto scene = show({1000, 300}, QStringLiteral("classic"));
    auto* keys = scene->find<KeyboardCanvas3>("keys");
    auto* play = scene->find<strings::PlaySurface>("play");
    ASSERT_TRUE(keys && play);
    ASSERT_FALSE(play->zones().empty());
    // The surface that takes the clicks and the canvas that paints the keys must work from the
    // same layout, or a press would sound a key other than the one under the pointer.
    EXPECT_EQ(play->zones().size(), keys->layout().zones.size());
    // The first white key: press near its lower edge, hold, then release.
    const auto& zone = play->zones().front();
    // Near the lower edge there are no black keys, so the press can only meet the white one. The
    // zone is in the surface's own coordinates and the mouse needs those of the scene.
    const QPointF at = play->mapToScene(QPointF(zone.rect.center().x(), zone.rect.bottom() - 10));
    QTest::mousePress(&scene->view(), Qt::LeftButton, {}, at.toPoint());
    scene->settle(300);
    // Checked while the button is still down: a note is held from press to release, and the lit
    // key has to be grabbed in between.
    ASSERT_EQ(studio->held().size(), 1u);
    EXPECT_EQ(studio->held().begin()->second.n, zone.n);
    const QImage image = scene->grab();
    const QColor c = image.pixelColor(at.toPoint() - QPoint(0, 60));
    EXPECT_GE(c.red(), 245);  // the classic pressed fill: red over a low blue, never the white key's grey
    EXPECT_GT(c.red() - c.blue(), 60) << c.name().toStdString();
    QTest::mouseRelease(&scene->view(), Qt::LeftButton, {}, at.toPoint());
    scene->settle();
    EXPECT_TRUE(studio->held().empty());
}

TEST_F(Stage, TheVoiceStripWaitsForATakeAndRedrawsOnItsOwnSignal) {
    open(4);
    VoiceStrip3 strip;
    int changes = 0;
    QObject::connect(&strip, &VoiceStrip3::takeChanged, [&] { ++changes; });
    strip.setStage(studio.get());
    EXPECT_FALSE(strip.hasTake());
    // Setting the stage may have raised the signal already. Counting starts again here, so the 1
    // below comes from the microphone's signal alone.
    changes = 0;
    // A Qt signal can be emitted from outside its class, so no microphone is needed.
    emit studio->micChanged();
    EXPECT_EQ(changes, 1);
}

TEST(ChordShapes, TheTableInMenuOrderAndItsConversion) {
    QStringList names;
    for (const auto& [name, text] : shapes()) names << QString::fromStdString(name);
    EXPECT_EQ(names, QStringList({"A", "A7", "Am", "B", "Bm", "C", "C7", "D", "D7", "Dm", "E", "E7", "Em", "F", "G",
                                  "G7"}));
    // The text runs from the lowest string to the highest and the shape the other way, so "x32010"
    // ends up with its x last. Digits are frets, and any other character is a muted string, -1:
    // "9-a" becomes {-1, -1, 9}.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"x32010", {0, 1, 0, 2, 3, -1}},
        {"133211", {1, 1, 2, 3, 3, 1}},
        {"xx0232", {2, 3, 2, 0, -1, -1}},
        {"", {}},
        {"9-a", {-1, -1, 9}},
    };
    for (const auto& [text, shape] : cases) EXPECT_EQ(shapeFromText(text), shape) << text;
    // The guitar has six strings, so every entry of the table must name six.
    for (const auto& [name, text] : shapes()) EXPECT_EQ(text.size(), 6u) << name;
}

TEST_F(Stage, StringControlsWriteTheStageAtOnce) {
    frame::StudioLanguage::shared().setEnglish(false);
    open(1);
    StringControls3 controls;
    controls.setStage(studio.get());
    const QString undoBefore = studio->undoTitleText();
    // The initial shape is the C chord.
    EXPECT_EQ(studio->shape(), shapeFromText(shapes().at("C")));
    EXPECT_TRUE(controls.strumShown());
    EXPECT_FALSE(controls.chordShown());
    // The title names the mode that the button leads to, not the current one: strumming while the
    // frets are shown, and the frets once strumming is on.
    EXPECT_EQ(controls.strumTitle(), QStringLiteral("扫弦"));
    EXPECT_FALSE(controls.strum());
    EXPECT_EQ(controls.fretTitle(), QStringLiteral("起始品 1"));

    controls.toggleStrum();
    EXPECT_TRUE(studio->strum());
    EXPECT_TRUE(controls.chordShown());
    EXPECT_EQ(controls.strumTitle(), QStringLiteral("指板"));
    frame::StudioLanguage::shared().setEnglish(true);
    EXPECT_EQ(controls.strumTitle(), QStringLiteral("Frets"));
    EXPECT_EQ(controls.chordTitle(), QStringLiteral("Chord"));

    controls.chooseChord(QStringLiteral("F"));
    EXPECT_EQ(studio->shape(), (std::vector<int>{1, 1, 2, 3, 3, 1}));
    // Strings count from 0 at the highest, so 5 is the lowest one. -1 mutes it, and the editor
    // shows that as a cross.
    controls.setString(5, -1);
    EXPECT_EQ(studio->shape(), (std::vector<int>{1, 1, 2, 3, 3, -1}));
    EXPECT_EQ(controls.editorLabels(), QStringList({"1", "1", "2", "3", "3", "×"}));
    controls.chooseChord(QStringLiteral("D"));
    EXPECT_EQ(studio->shape(), (std::vector<int>{2, 3, 2, 0, -1, -1}));
    // Unknown chords and out-of-range editor choices change nothing.
    controls.chooseChord(QStringLiteral("H"));
    // String 6 lies past the last index and fret 25 past the last fret. Both calls leave the shape
    // as it is.
    controls.setString(6, 3);
    controls.setString(0, 25);
    EXPECT_EQ(studio->shape(), (std::vector<int>{2, 3, 2, 0, -1, -1}));

    // The menu counts from 1 and the Studio from 0, so 24 is stored as 23. Choosing 0 would mean
    // -1 and is ignored.
    controls.chooseFret(24);
    EXPECT_EQ(studio->fret(), 23);
    EXPECT_EQ(controls.fretTitle(), QStringLiteral("Fret 24"));
    controls.chooseFret(0);
    EXPECT_EQ(studio->fret(), 23);
    // None of them is an undo step (the title read in the language it was read in first).
    frame::StudioLanguage::shared().setEnglish(false);
    EXPECT_EQ(studio->undoTitleText(), undoBefore);

    // Any negative entry reads "×"; a shape shorter than six reads as muted strings and is filled on a write.
    studio->setShape({-7, 4});
    EXPECT_EQ(controls.editorLabels(), QStringList({"×", "4", "×", "×", "×", "×"}));
    // Only the missing places are filled with -1 up to six strings. The -7 that was there keeps
    // its value, although it reads as muted.
    controls.setString(3, 2);
    EXPECT_EQ(studio->shape(), (std::vector<int>{-7, 4, -1, 2, -1, -1}));

    // The bass has only the fret menu; other tracks none.
    open(2);
    // open() has made another Studio, so the controls are detached and then given the new one.
    controls.setStage(nullptr);
    controls.setStage(studio.get());
    EXPECT_FALSE(controls.strumShown());
    EXPECT_FALSE(controls.chordShown());
    EXPECT_TRUE(controls.fretShown());
    open(0);
    controls.setStage(nullptr);
    controls.setStage(studio.get());
    EXPECT_FALSE(controls.fretShown());
    frame::StudioLanguage::shared().setEnglish(false);
}

TEST_F(Stage, TheToolbarShowsTheStringControlsByTrackAndMode) {
    // `present` and `absent` are looked up among the visible items, so a hidden control counts as
    // absent. The width has a default, and one case overrides it.
    struct Case {
        std::int64_t track;
        bool strum;
        bool compact;
        std::vector<const char*> present, absent;
        int width = 1200;
    };
    // Strumming makes the guitar's toolbar compact below a 1030-point surface, so the wide case is wider.
    const Case cases[] = {
        {1, false, false, {"strumSwitch", "fretMenu"}, {"chordMenu", "chordString0"}},
        {1, true, false, {"strumSwitch", "chordMenu", "chordString0", "chordString5", "fretMenu"}, {}, 1500},
        {1, true, true, {"strumSwitch", "chordMenu", "fretMenu"}, {"chordString0"}},
        {2, false, false, {"fretMenu"}, {"strumSwitch", "chordMenu"}},
        {0, false, false, {}, {"stringControls", "fretMenu", "strumSwitch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.track << " strum " << c.strum << " compact " << c.compact);
        open(c.track);
        // Set before the scene is built, so the toolbar is laid out for this mode from the start.
        studio->setStrum(c.strum);
        auto scene = show({c.width, 440}, QStringLiteral("classic"), {{"compactStage", c.compact}});
        for (const char* name : c.present)
            EXPECT_TRUE(Scene::searchVisible(scene->root(), QString::fromLatin1(name))) << name;
        for (const char* name : c.absent)
            EXPECT_FALSE(Scene::searchVisible(scene->root(), QString::fromLatin1(name))) << name;
    }
}

TEST_F(Stage, Screenshots) {
    // The folder is fixed when the tests are built. It is created if missing, and an existing one
    // is no error.
    QDir().mkpath(QStringLiteral(QUILLMAR_SCREENS));
    struct Shot {
        const char* name;
        std::int64_t track;
        bool strings;
        std::optional<bool> split;
        QSize size;
    };
    // An empty `split` leaves the rows to the width, and the two piano shots force one row and
    // two. Nine shots in four skins and two languages make 72 images.
    const Shot shots[] = {{"piano", 0, false, false, {1200, 440}}, {"piano-two-rows", 0, false, true, {1000, 460}},
                          {"guitar", 1, false, {}, {1200, 440}},     {"guitar-strum", 1, false, {}, {1200, 440}},     {"bass", 2, false, {}, {1200, 440}},
                          {"drums", 3, false, {}, {1200, 440}},      {"harp", 6, true, {}, {1200, 480}},
                          {"voice", 4, false, {}, {1000, 400}},      {"cello", 11, false, {}, {1200, 460}}};
    for (const char* skin : {"classic", "candy", "candyPink", "sky"}) {
        for (bool english : {false, true}) {
            frame::StudioLanguage::shared().setEnglish(english);
            for (const auto& shot : shots) {
                open(shot.track);
                studio->setEnMode(english);
                studio->setStrings(shot.strings);
                studio->setSplit(shot.split);
                // Holds a key down, so the piano pictures also show the pressed colour.
                if (shot.track == 0) studio->hit(7, 64, 0.5);
                studio->setStrum(std::string_view(shot.name) == "guitar-strum");
                auto scene = show(shot.size, QString::fromLatin1(skin));
                const QString file = QStringLiteral(QUILLMAR_SCREENS "/stage-%1-%2-%3.png")
                                         .arg(QString::fromLatin1(shot.name), QString::fromLatin1(skin),
                                              english ? QStringLiteral("en") : QStringLiteral("zh"));
                EXPECT_TRUE(scene->grab().save(file));
            }
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::instrument

namespace quillmar::instrument {
namespace {

// The second argument is the starting fret. The neck ends at fret 24, so from 20 four are left
// however wide it is. The count never falls below 1, not even from 24 or at width 0.
TEST(Neck, FretCounts) {
    EXPECT_EQ(fretCount(900, 0), 12);
    EXPECT_EQ(fretCount(1000, 0), 15);
    EXPECT_EQ(fretCount(1600, 0), 24);
    EXPECT_EQ(fretCount(1600, 20), 4);
    EXPECT_EQ(fretCount(60, 0), 1);
    EXPECT_EQ(fretCount(0, 0), 1);
    EXPECT_EQ(fretCount(1600, 24), 1);
}

TEST(Neck, ZonesAndWires) {
    const auto strum = neckLayout(1, 900, 300, 0, true, {0, 1, 0, 2, 3, -1}, false, frame::StudioSkin::classic);
    ASSERT_EQ(strum.strings, 6);
    std::vector<std::int64_t> strummed, open;
    // Every string has one brush zone, one open zone and then its fret cells. Brush zones are
    // split off first, because they may carry fret 0 too.
    for (const auto& z : strum.zones) {
        if (z.brush) strummed.push_back(z.n);
        else if (z.fret == 0) open.push_back(z.n);
    }
    // Open strings plus the C shape: 64 + 0, 59 + 1, 55 + 0, 50 + 2, 45 + 3. The last string is
    // muted and gets -1 in place of a pitch.
    EXPECT_EQ(strummed, (std::vector<std::int64_t>{64, 60, 55, 52, 48, -1}));
    EXPECT_EQ(open, (std::vector<std::int64_t>{64, 59, 55, 50, 45, 40}));
    EXPECT_EQ(strum.zones.size(), 6u * (2 + 12));
    // Two wires to a string, so the pair of string 4 starts at index 6.
    ASSERT_EQ(strum.wires.size(), 12u);
    EXPECT_TRUE(strum.wires[0].fullLength);
    EXPECT_DOUBLE_EQ(strum.wires[0].b.x(), 0.88 * 900);
    EXPECT_EQ(strum.wires[6].color, 0xDCB980u);  // string 4 of the acoustic guitar is wound

    // With strumming off the shape is ignored: the brush zones play the open strings.
    const auto plain = neckLayout(1, 900, 300, 0, false, {0, 1, 0, 2, 3, -1}, true, frame::StudioSkin::classic);
    for (const auto& z : plain.zones)
        if (z.brush) { EXPECT_EQ(z.fret, 0); }
    for (const auto& w : plain.wires)
        if (w.fullLength) { EXPECT_EQ(w.color, 0xC6C6C4u); }
    EXPECT_DOUBLE_EQ(plain.wires[0].b.x(), 0.916 * 900);
    // A shorter shape reads as muted strings.
    const auto shortShape = neckLayout(1, 900, 300, 0, true, {0, 1}, false, frame::StudioSkin::classic);
    // 14 zones to a string, with the brush zone first, so this is the brush zone of the third
    // string, for which the shape has no entry.
    EXPECT_EQ(shortShape.zones[2 * 14].n, -1);

    // From fret 5: the first fret cell is fret 6.
    const auto five = neckLayout(1, 900, 300, 5, false, {}, false, frame::StudioSkin::classic);
    EXPECT_EQ(five.zones[2].fret, 6);
    // Frets are counted from the nut and not from the start of the view: 64 + 6 = 70.
    EXPECT_EQ(five.zones[2].n, 64 + 6);
    for (const auto& z : five.zones) EXPECT_LE(z.stop, 0.965);

    const auto bass = neckLayout(2, 900, 300, 0, false, {}, false, frame::StudioSkin::classic);
    EXPECT_EQ(bass.strings, 4);
    // A track without a neck and a neck without width both give an empty layout.
    EXPECT_TRUE(neckLayout(0, 900, 300, 0, false, {}, false, frame::StudioSkin::classic).zones.empty());
    EXPECT_TRUE(neckLayout(1, 0, 300, 0, false, {}, false, frame::StudioSkin::classic).zones.empty());
}

TEST(Neck, HeldNotesLightOnlyTheirString) {
    const auto layout = neckLayout(1, 900, 300, 0, false, {}, false, frame::StudioSkin::classic);
    // Draws the neck with the given notes held, then tells whether the cell of that string and
    // fret has the skin's accent colour. Strings count from 1 here.
    const auto litAt = [&](std::map<std::int64_t, Note> held, std::int64_t string, std::int64_t fret) {
        QImage image(900, 300, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        NeckCanvas3::draw(p, layout, 900, 300, 0, frame::StudioSkin::classic, held, true);
        p.end();
        // The sample lies 8 points below the cell's centre, off the middle line where the string
        // runs. The accent is one 0xRRGGBB number, so it is split into its channels to compare. If
        // no cell matches, the answer is false.
        for (const auto& z : layout.zones)
            if (!z.brush && z.string == string && z.fret == fret)
                return image.pixelColor((z.rect.center() + QPointF(0, 8)).toPoint()) == QColor(frame::style(frame::StudioSkin::classic).accent >> 16 & 0xFF,
                                                                            frame::style(frame::StudioSkin::classic).accent >> 8 & 0xFF,
                                                                            frame::style(frame::StudioSkin::classic).accent & 0xFF);
        return false;
    };
    // Pitch 61 is fret 2 on string 2 (59 + 2) and also fret 6 on string 3 (55 + 6), so the pitch
    // alone cannot say which cell to light.
    EXPECT_TRUE(litAt({{1, Note{.t = 1, .n = 61, .string = 2}}}, 2, 2));
    EXPECT_FALSE(litAt({{1, Note{.t = 1, .n = 61, .string = 2}}}, 3, 6));  // the same pitch on string 3
    EXPECT_FALSE(litAt({{1, Note{.t = 1, .n = 61}}}, 2, 2));                // no string: no fret
    // No pixel is checked from here on. The calls must merely return for a zero width, a negative
    // height and a single point.
    QImage tiny(4, 4, QImage::Format_ARGB32);
    QPainter p(&tiny);
    NeckCanvas3::electricBody(p, 0, 10);
    NeckCanvas3::electricBody(p, 10, -1);
    NeckCanvas3::rosewood(p, 1, 1);
}

}  // namespace
}  // namespace quillmar::instrument

namespace quillmar::instrument {
namespace {

TEST(Artwork, TheStagePicturesAreDrawnFromTheKitTable) {
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    // Runs the tool twice into separate folders, so that the outputs can be compared at the end.
    // The folders are deleted with their objects.
    for (auto* dir : {&first, &second}) {
        QProcess tool;
        tool.start(QStringLiteral(QUILLMAR_ARTWORK_TOOL), {QStringLiteral("--out"), dir->path()});
        ASSERT_TRUE(tool.waitForFinished(60'000));
        ASSERT_EQ(tool.exitCode(), 0);
    }
    const QImage kit(first.filePath(QStringLiteral("3.jpeg")), "JPEG");
    ASSERT_FALSE(kit.isNull());
    EXPECT_EQ(kit.width(), 2 * kit.height());
    // A point near the top edge, in the middle, stands for the empty background.
    const QColor background = kit.pixelColor(kit.width() / 2, 4);
    for (const auto& pad : strings::kit) {
        // Pad positions are fractions of the picture, so x 0.5 in a picture 1000 wide is column
        // 500. Over the three channels the colour there must differ from the background by more
        // than 60 in sum, which shows that something is drawn at each pad.
        const QColor at = kit.pixelColor(int(pad.x * kit.width()), int(pad.y * kit.height()));
        EXPECT_GT(std::abs(at.red() - background.red()) + std::abs(at.green() - background.green()) +
                      std::abs(at.blue() - background.blue()),
                  60)
            << "pad " << pad.pad;
    }
    for (const char* name : {"0.png", "5.png", "6.png", "7.png", "9.png"}) {
        const QImage strip(first.filePath(QString::fromLatin1(name)));
        ASSERT_FALSE(strip.isNull()) << name;
        EXPECT_GT(strip.width(), 4 * strip.height()) << name;
    }
    // A second run gives the same bytes.
    for (const auto& name : QDir(first.path()).entryList(QDir::Files)) {
        // The names come from the first folder, so a file that the second run did not write fails
        // when it is opened.
        QFile a(first.filePath(name)), b(second.filePath(name));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
    }
}

}  // namespace
}  // namespace quillmar::instrument

namespace quillmar::instrument {
namespace {

TEST(Drums, LayoutsAndPads) {
    // An empty size is Qt's invalid QSizeF, -1 by -1 and not 0 by 0, and stands for a part that is
    // not shown.
    struct Case {
        double W, H;
        DrumLayout3::Kind kind;
        QSizeF kit, pads;
    };
    const Case cases[] = {{600, 700, DrumLayout3::Kind::stacked, {600, 300}, {588, 388}},
                          {900, 300, DrumLayout3::Kind::sideBySide, {600, 300}, {284, 288}},
                          {500, 300, DrumLayout3::Kind::kitOnly, {500, 300}, {}},
                          {0, 0, DrumLayout3::Kind::kitOnly, {}, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.W);
        // The kit keeps a ratio of 2 to 1 where there is room for the pads. At 600 by 700 it takes
        // 600 by 300 and leaves 400 below, of which the pads get 388. At 900 by 300 it takes 600
        // of the width and the pads stand in the other 300.
        const auto l = drumLayout(c.W, c.H);
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.kit, c.kit);
        EXPECT_EQ(l.pads, c.pads);
    }
    // Three columns and four rows of 100 by 100, each pad 3 points in from its cell. Ten pads fill
    // one cell each, and the kick fills the last two, which makes 11.
    const auto pads = padZones(300, 400);
    ASSERT_EQ(pads.size(), 11u);
    std::vector<std::int64_t> order;
    for (const auto& z : pads) order.push_back(z.n);
    // The list is in drawing order and holds drum numbers, so a position in it is not a drum:
    // position 2 is drum 5.
    EXPECT_EQ(order, (std::vector<std::int64_t>{4, 8, 5, 6, 3, 7, 2, 1, 9, 10, 0}));
    EXPECT_EQ(pads[9].rect, QRectF(3, 303, 94, 94));     // the pedal hi-hat: first column, last row
    EXPECT_EQ(pads[10].rect, QRectF(103, 303, 194, 94)); // the kick across the other two
    EXPECT_EQ(drumName(5, true), QStringLiteral("Open"));
    EXPECT_EQ(drumName(5, false), QStringLiteral("开镲"));
    EXPECT_TRUE(drumName(11, true).isEmpty());
    EXPECT_TRUE(padZones(0, 10).empty());
    // Where the closed and open hi-hats overlap, the open one (drum 5) plays.
    const auto kit = strings::kitZones(1000, 500);
    const auto* hit = strings::zoneAt(kit, QPointF(1000 * 0.105, 500 * 0.309));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->n, 5);
}

TEST_F(Stage, PadsLightAndReadInTheStagesLanguage) {
    open(3);
    studio->setEnMode(true);
    auto scene = show({1200, 400}, QStringLiteral("classic"));
    auto* pads = scene->find<PadBoard3>("pads");
    ASSERT_TRUE(pads && pads->isVisible());
    auto list = pads->pads();
    ASSERT_EQ(list.size(), 11);
    EXPECT_EQ(list[2].toMap().value("name").toString(), QStringLiteral("Open"));
    EXPECT_EQ(list[2].toMap().value("letter").toString(), QStringLiteral("H"));
    // The first number identifies the touch, and release(5) below ends it. The drum that is struck
    // is the second, 1.
    studio->hit(5, 1, 0.5);
    // Read again, because the list taken above is a copy from before the hit.
    list = pads->pads();
    for (const auto& p : list) EXPECT_EQ(p.toMap().value("lit").toBool(), p.toMap().value("drum").toInt() == 1);
    studio->release(5);
    // The centre of a pad is louder than its edge.
    auto* surface = scene->find<strings::PlaySurface>("padSurface");
    ASSERT_TRUE(surface && surface->zones().size() == 11);
    // Position 7 in the pad order is drum 1, the snare.
    const auto& snare = surface->zones()[7];
    std::vector<std::int64_t> velocities;
    for (double y : {snare.rect.center().y(), snare.rect.top() + 1}) {
        surface->handle(1, QPointF(snare.rect.center().x(), y), true);
        ASSERT_EQ(studio->held().size(), 1u);
        velocities.push_back(studio->held().begin()->second.v);
        // Lifts the touch, so the next press again finds exactly one held note.
        surface->handle(1, std::nullopt, false);
    }
    EXPECT_GT(velocities[0], velocities[1]);
}

}  // namespace
}  // namespace quillmar::instrument
