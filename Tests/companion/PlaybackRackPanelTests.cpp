/*
 * Covers the rack panel in two halves. The first checks what it shows for a given profile: the
 * control table, readouts, header, rows and dimming, all computed from plain PlaybackProfile3
 * values. The second applies edits to a real rack from DeskFixture and counts undo steps, so that
 * each user action stays a single step in the history.
 */
#include "companion/PlaybackRackPanelModel3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeskFixture.h"
#include "support/CommaLocale.h"

namespace quillmar::companion {
namespace {

using namespace playbackRackPanel;
using appaudio::PlaybackProfile3;
using Field = Control3::Field;
using Format = Control3::Format;

std::vector<std::string> english(const std::vector<Insert>& inserts) {
    std::vector<std::string> out;
    for (Insert i : inserts) out.emplace_back(title(i).in(true));
    return out;
}

// Order matters as well as content, since other tests pick controls by index, such as
// controls(Insert::compressor)[1] for the ratio.
TEST(RackPanel, ControlTable) {
    struct Case {
        Field field;
        const char* en;
        const char* zh;
        double low, high, step;
        Format format;
    };
    const std::vector<Case> eq{{Field::eqLow, "Low", "低频", -12, 12, 0.5, Format::signedDB},
                               {Field::eqMid, "Mid", "中频", -12, 12, 0.5, Format::signedDB},
                               {Field::eqHigh, "High", "高频", -12, 12, 0.5, Format::signedDB}};
    const std::vector<Case> comp{{Field::threshold, "Threshold", "阈值", -48, 0, 1, Format::wholeDB},
                                 {Field::ratio, "Ratio", "压缩比", 1, 12, 0.5, Format::ratio},
                                 {Field::attack, "Attack", "启动", 1, 50, 1, Format::wholeMS},
                                 {Field::release, "Release", "释放", 30, 500, 5, Format::wholeMS}};
    for (auto [insert, want] : {std::pair{Insert::eq, eq}, std::pair{Insert::compressor, comp}}) {
        const auto& got = controls(insert);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(want[i].en);
            EXPECT_EQ(got[i].field, want[i].field);
            EXPECT_EQ(got[i].title.in(true), want[i].en);
            EXPECT_EQ(got[i].title.in(false), want[i].zh);
            // Exact comparison is fine here, because all these limits and steps are exact in
            // binary.
            EXPECT_EQ(got[i].low, want[i].low);
            EXPECT_EQ(got[i].high, want[i].high);
            EXPECT_EQ(got[i].step, want[i].step);
            EXPECT_EQ(got[i].format, want[i].format);
        }
    }
    EXPECT_EQ(title(Insert::eq), (Words3{"三段均衡器", "Three-band EQ"}));
    EXPECT_EQ(title(Insert::compressor), (Words3{"压缩器", "Compressor"}));
}

// Readouts must not follow the process locale: 3.14 has to read "+3.1 dB", never with a comma.
// Zero takes a plus sign in the signed format.
TEST(RackPanel, ReadoutsKeepAFullStopUnderACommaLocale) {
    struct Case {
        Format format;
        double value;
        const char* text;
    };
    const std::vector<Case> cases{
        {Format::signedDB, 0, "+0.0 dB"},   {Format::signedDB, -6, "-6.0 dB"},  {Format::signedDB, 3.14, "+3.1 dB"},
        {Format::signedDB, -3.5, "-3.5 dB"}, {Format::wholeDB, -18, "-18 dB"},  {Format::ratio, 3, "3.0:1"},
        {Format::wholeMS, 8, "8 ms"},       {Format::wholeMS, 120, "120 ms"}, {Format::ratio, 12, "12.0:1"},
    };
    testing::CommaLocale comma;
    // Without a locale that really uses a comma the rows below would pass and prove nothing, so
    // the test stops here.
    ASSERT_TRUE(comma.active()) << comma.output();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readout(c.format, c.value), c.text);
    }
    // The default compressor as the panel shows it.
    const PlaybackProfile3 fresh;
    // Formats the values of an untouched profile through the controls themselves, which ties each
    // control to the right field as well as to its format.
    std::vector<std::string> shown;
    for (const auto& control : controls(Insert::compressor)) shown.push_back(readout(control.format, control.value(fresh)));
    EXPECT_EQ(shown, (std::vector<std::string>{"-18 dB", "3.0:1", "8 ms", "120 ms"}));
}

// A value goes to the nearest multiple of the step, and a tie goes away from zero. 122.5 / 5 is
// 24.5, which becomes 25 and so 125; -12.5 becomes -13, and -0.25 / 0.5 is -0.5, which becomes -1
// and so -0.5. Rounding ties to even would give 120, -12 and 0 instead.
TEST(RackPanel, Snapping) {
    struct Case {
        double proposed, step, stored;
    };
    const std::vector<Case> cases{{0.74, 0.5, 0.5}, {3.26, 0.5, 3.5}, {-12.5, 1, -13}, {122.5, 5, 125},
                                  {0.25, 0.5, 0.5}, {-0.25, 0.5, -0.5}, {0.2, 0.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposed);
        EXPECT_DOUBLE_EQ(snapped(c.proposed, c.step), c.stored);
    }
}

// The header follows from the insert list and from whether the profile differs from a fresh one.
// The signal chain shows with two inserts but not with none, addable lists the effects not yet
// used, and bypass all needs at least one insert.
TEST(RackPanel, HeaderAndRows) {
    PlaybackProfile3 none;
    Header3 h = header(none);
    EXPECT_FALSE(h.signalChain);
    EXPECT_EQ(english(h.addable), (std::vector<std::string>{"Three-band EQ", "Compressor"}));
    EXPECT_FALSE(h.reset);
    EXPECT_FALSE(h.bypassAll);
    EXPECT_TRUE(rows(none, true).empty());

    PlaybackProfile3 gainOnly;
    // No insert is present, so a changed gain alone must be enough to offer the reset.
    gainOnly.gain = 0.5;
    EXPECT_TRUE(header(gainOnly).reset);

    PlaybackProfile3 oneEQ;
    oneEQ.inserts = {Insert::eq};
    h = header(oneEQ);
    EXPECT_EQ(english(h.addable), (std::vector<std::string>{"Compressor"}));
    EXPECT_TRUE(h.reset);  // the insert list alone differs
    EXPECT_TRUE(h.bypassAll);
    auto r = rows(oneEQ, true);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].number, "01");
    // A single row has nothing to change places with.
    EXPECT_FALSE(r[0].moveEnabled);

    PlaybackProfile3 both;
    // The reverse of the order in which addable offers them, to show that rows follow the
    // profile's own order.
    both.inserts = {Insert::compressor, Insert::eq};
    h = header(both);
    EXPECT_TRUE(h.signalChain);
    EXPECT_TRUE(h.addable.empty());
    r = rows(both, true);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].insert, Insert::compressor);
    EXPECT_EQ(r[0].number, "01");
    // With two rows a move is always a swap, so the first can only go down and the second only up.
    EXPECT_EQ(r[0].moveTitle, (Words3{"下移", "Move down"}));
    EXPECT_EQ(r[0].moveIcon, "arrow.down");
    EXPECT_EQ(r[1].number, "02");
    EXPECT_EQ(r[1].moveTitle, (Words3{"上移", "Move up"}));
    EXPECT_EQ(r[1].moveIcon, "arrow.up");
    EXPECT_TRUE(r[0].moveEnabled && r[1].moveEnabled);
    EXPECT_EQ(moveLabel(r[1], true), "Move up · Three-band EQ");
    EXPECT_EQ(bypassLabel(Insert::compressor, false), "压缩器 · 旁通");
    EXPECT_EQ(removeLabel(Insert::eq, true), "Remove · Three-band EQ");
}

// A row is inactive when the whole chain or its own effect is bypassed. The tint follows that
// everywhere, but the opacity drops to 0.7 only when standalone is true.
TEST(RackPanel, InactiveRowsDimOnlyInTheCompanionWindow) {
    struct Case {
        const char* what;
        bool chain, eq, comp, standalone;
        bool eqInactive, compInactive;
        double eqOpacity;
    };
    const std::vector<Case> cases{
        {"all on", false, false, false, true, false, false, 1.0},
        {"bypass all, standalone", true, false, false, true, true, true, 0.7},
        {"bypass all, embedded: only the tint", true, false, false, false, true, true, 1.0},
        {"the effect's own switch stays after bypass all goes off", false, true, false, true, true, false, 0.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaybackProfile3 p;
        p.inserts = {Insert::eq, Insert::compressor};
        p.bypassed = c.chain;
        p.eq.bypassed = c.eq;
        p.compressor.bypassed = c.comp;
        const auto r = rows(p, c.standalone);
        EXPECT_EQ(r[0].inactive, c.eqInactive);
        EXPECT_EQ(r[1].inactive, c.compInactive);
        EXPECT_EQ(r[0].tint, c.eqInactive ? AudioTint3::quiet : AudioTint3::accent);
        EXPECT_EQ(r[0].opacity, c.eqOpacity);
        // The table has no opacity column for the compressor, so it is checked only where that row
        // is active and must be at full strength.
        if (!c.compInactive) { EXPECT_EQ(r[1].opacity, 1.0); }
    }
}

struct RackPanelEdits : test::DeskFixture {};

// Undo is the measure here: the history is counted at the end and must match the number of real
// changes.
TEST_F(RackPanelEdits, EveryChangeIsOneUndoableEdit) {
    scan();
    auto& r = rack("mpv");
    add(r, Insert::compressor);
    add(r, Insert::eq);
    add(r, Insert::eq);  // a stale menu entry adds nothing
    EXPECT_EQ(r.profile().inserts, (std::vector<Insert>{Insert::compressor, Insert::eq}));
    swap(r);
    EXPECT_EQ(r.profile().inserts, (std::vector<Insert>{Insert::eq, Insert::compressor}));

    const auto& ratio = controls(Insert::compressor)[1];
    // The edit snaps the proposed value to the control's step before storing it: 3.26 with step
    // 0.5 is stored as 3.5, and 0.74 below as 0.5.
    change(r, ratio, 3.26);
    EXPECT_EQ(r.profile().compressor.ratio, 3.5);
    change(r, controls(Insert::eq)[0], 0.74);
    EXPECT_EQ(r.profile().eq.lowDB, 0.5);
    setBypass(r, Insert::compressor, true);
    setBypassAll(r, true);
    EXPECT_TRUE(r.profile().bypassed && r.profile().compressor.bypassed);

    // Removing the compressor gives its defaults back; adding it again shows them.
    remove(r, Insert::compressor);
    // The ratio of 3.5 and the bypass set above must both be gone.
    EXPECT_EQ(r.profile().compressor, PlaybackProfile3::Compressor{});
    remove(r, Insert::eq);
    EXPECT_TRUE(r.profile().inserts.empty());
    EXPECT_FALSE(r.profile().bypassed);  // the last insert gone turns "Bypass all" off

    // Nine edits, each one step.
    int steps = 0;
    while (r.canStep(false)) {
        r.history(false);
        ++steps;
    }
    // Two adds, one swap, two value changes, two bypasses and two removals. The repeated add of
    // the equalizer must leave no empty step.
    EXPECT_EQ(steps, 9);
    EXPECT_EQ(r.profile(), PlaybackProfile3{});
}

// Changes made between drag(true) and the end of the drag form one undo step. The reset has to
// close that group before it edits, or a single undo would take back the reset and the drag
// together.
TEST_F(RackPanelEdits, ResetDuringADragEndsTheGroupFirst) {
    scan();
    auto& r = rack("vlc");
    add(r, Insert::eq);
    r.drag(true);
    change(r, controls(Insert::eq)[1], 3);
    change(r, controls(Insert::eq)[1], 4);
    reset(r);
    // An empty origin shows that the drag is no longer open.
    EXPECT_FALSE(r.dragOrigin());
    EXPECT_EQ(r.profile(), PlaybackProfile3{});
    r.history(false);  // undoes the reset alone
    // The last dragged value comes back, not the 3 it passed through.
    EXPECT_EQ(r.profile().eq.midDB, 4);
    r.history(false);  // the whole drag
    EXPECT_EQ(r.profile().eq.midDB, 0);
    // The insert was added before the drag began, so it is a step of its own and survives both
    // undos.
    EXPECT_EQ(r.profile().inserts, (std::vector<Insert>{Insert::eq}));
}

}  // namespace
}  // namespace quillmar::companion
