#include <gtest/gtest.h>

#include "Readers.h"
#include "scripts/ScoreScript.h"

// ABC tunes opened by the score script and played by abc2midi must give the same notes, and the project
// they open exports as the other readers read it.
namespace quillmar::notation::readers {
namespace {

void tune(const std::string& file) {
    SCOPED_TRACE(file);
    Readers readers;
    const std::string abc = readAll(std::string(QUILLMAR_FIXTURES) + "/abc/" + file + ".abc");
    const document::Opus opus = document::Opus::from(scripts::ScoreScript::run(abc, Song(), true));
    writeAll(readers.folder.file("tune.abc"), abc);
    mustRun({"abc2midi", readers.folder.file("tune.abc"), "-NGUI", "-NGRA", "-NFER", "-silent", "-o",
             readers.folder.file("abc2midi.mid")});
    writeAll(readers.folder.file("ours.mid"), Exchange3::midi(opus).view());
    const auto ours = played(readers.folder.file("ours.mid"));
    EXPECT_GT(ours.size(), 10u);
    EXPECT_EQ(unmatched(ours, played(readers.folder.file("abc2midi.mid"))), "");
    readers.check(file, opus);
}

// Body labels inside and before repeats, before "::" and before an ending, with no part order in the header.
TEST(AbcTunes, PartLabelsInTheBodyCutNoRepeat) { tune("part-labels"); }

TEST(AbcTunes, EndingsPlayOnEveryPassTheyName) { tune("ending-lists"); }

TEST(AbcTunes, AnAccidentalHoldsThroughATieOverTheBarline) { tune("tied-accidentals"); }

TEST(AbcTunes, OverlaysOverSeveralBarsSoundTogether) { tune("overlay-bars"); }

}  // namespace
}  // namespace quillmar::notation::readers
