// Pattern files that never end, opened through Project → Open as a person opens any file: the window
// keeps answering keys while the file is read, the file is refused at its allowance with the pattern
// reader's words, and the project stays as it was.
#include "Person.h"

#include <chrono>
#include <fstream>

#include "frame/Language.h"
#include "patterns/Strudel3.h"
#include "platform/defaults/Defaults.h"
#include "support/LoopingScript.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class HostileByHand : public Person {};

}  // namespace

TEST_F(HostileByHand, AnEndlessPatternFileIsRefusedAndTheWindowAnswersMeanwhile) {
    struct Case {
        const char* file;
        const char* source;
    };
    const Case cases[] = {
        {"promise-chain.strudel", "(function f(){Promise.resolve().then(f)})();\nnote(\"c d e\")\n"},
        {"wasm-loop.strudel",
         "new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0,97,115,109,1,0,0,0,1,4,1,96,0,0,3,2,1,0,"
         "7,5,1,1,102,0,0,10,9,1,7,0,3,64,12,0,11,11]))).exports.f()\n"},
    };
    const auto home = std::filesystem::path(std::getenv("HOME"));
    for (const Case& c : cases) std::ofstream(home / c.file) << c.source;

    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    const std::string title = project().title;
    const std::int64_t notes = project().noteCount();
    shot("start");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        choose(QStringLiteral("studio.project"), QStringLiteral("tool:open"));
        QQuickItem* listed = showing(QString::fromUtf8(c.file));
        ASSERT_TRUE(listed) << "the open panel does not list " << c.file;
        click(listed);
        QQuickItem* open = labelled(QStringLiteral("Open"));
        ASSERT_TRUE(open);
        // Keeps time as the machine does: the refusal must come while it still runs.
        quillmar::testing::LoopingScript yardstick(std::chrono::duration<double>(1.5 * patterns::Strudel3::allowanceSeconds));
        click(open);
        ASSERT_TRUE(waitFor([&] { return desk()->opening(); })) << "the file is not being read";

        // While the file is read, the window answers a key: the tool directory comes and goes before
        // the reading ends (the waits are only there to stop a window that never answers).
        key(QStringLiteral("ctrl+k"));
        EXPECT_TRUE(waitForItem(QStringLiteral("toolDirectory3"))) << "Ctrl+K is not answered";
        shot(std::string("answering-") + c.file);
        key(QStringLiteral("Escape"));
        EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("toolDirectory3")); }));
        EXPECT_TRUE(desk()->opening()) << "the key was answered only after the file was read";

        // Refused at the pattern reader's allowance, with its words.
        ASSERT_TRUE(waitFor([&] { return !desk()->opening(); }, 2 * patience)) << "the file is still being read";
        EXPECT_TRUE(yardstick.running()) << "refused later than the allowance";
        EXPECT_EQ(desk()->error(), "The pattern timed out.");
        shot(std::string("refused-") + c.file);
        EXPECT_EQ(project().title, title);
        EXPECT_EQ(project().noteCount(), notes);
        desk()->setError("");
    }

    // And a key still does what it does after the last refusal.
    key(QStringLiteral("ctrl+k"));
    EXPECT_TRUE(waitForItem(QStringLiteral("toolDirectory3")));
    key(QStringLiteral("Escape"));
}

// A stage song that breaks a rule, opened as a person opens any file: the window says the rule.
TEST_F(HostileByHand, AStageSongThatBreaksARuleIsRefusedWithTheRule) {
    const auto home = std::filesystem::path(std::getenv("HOME"));
    std::ofstream(home / "slow-song.json") << R"({"chords":["C","F"],"bpm":0})";

    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    const std::string title = project().title;
    choose(QStringLiteral("studio.project"), QStringLiteral("tool:open"));
    QQuickItem* listed = showing(QStringLiteral("slow-song.json"));
    ASSERT_TRUE(listed) << "the open panel does not list the song";
    click(listed);
    QQuickItem* open = labelled(QStringLiteral("Open"));
    ASSERT_TRUE(open);
    click(open);
    ASSERT_TRUE(waitFor([&] { return !desk()->error().empty(); })) << "nothing was said";
    EXPECT_EQ(desk()->error(), "Invalid stage song: bpm 0 outside 50 to 210");
    shot("refused-stage-song");
    EXPECT_EQ(project().title, title);
}

// Scores that cannot be read, opened through Project → Open in an English window: the alert says why in
// English, the MusicXML reader's reasons as the MIDI reader's, and the project stays as it was.
TEST_F(HostileByHand, AnEnglishWindowRefusesUnreadableScoresInEnglish) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* said;
    };
    const std::string header("MThd\0\0\0\6\0\0\0\1\1\xe0", 14);
    const Case cases[] = {
        {"entity.musicxml", "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"b\">]>\n<score-partwise/>\n",
         "Choose a UTF-8 MusicXML file of at most 32 MB without entity declarations."},
        {"timeless.musicxml",
         "<?xml version=\"1.0\"?>\n<score-partwise><part-list><score-part id=\"P1\"><part-name>Piano</part-name>"
         "</score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>"
         "</attributes><note><pitch><step>C</step><octave>4</octave></pitch></note></measure></part></score-partwise>\n",
         "A MusicXML note has no valid duration: part P1 (Piano), bar 1."},
        {"truncated.mid", header + std::string("MTrk\0\0\0\3\0\x90\x3c", 11), "Truncated MIDI data."},
    };
    const auto home = std::filesystem::path(std::getenv("HOME"));
    for (const Case& c : cases) std::ofstream(home / c.file, std::ios::binary) << c.bytes;

    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    const std::string title = project().title;
    const std::int64_t notes = project().noteCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        choose(QStringLiteral("studio.project"), QStringLiteral("tool:open"));
        QQuickItem* listed = showing(QString::fromUtf8(c.file));
        ASSERT_TRUE(listed) << "the open panel does not list " << c.file;
        click(listed);
        QQuickItem* open = labelled(QStringLiteral("Open"));
        ASSERT_TRUE(open);
        click(open);
        ASSERT_TRUE(waitForItem(QStringLiteral("studio.error.ok"))) << "nothing was said";
        EXPECT_TRUE(showing(QString::fromUtf8(c.said))) << "the alert says " << desk()->error();
        shot(std::string("refused-") + c.file);
        EXPECT_EQ(project().title, title);
        EXPECT_EQ(project().noteCount(), notes);
        click(QStringLiteral("studio.error.ok"));
        EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("studio.error.ok")) && desk()->error().empty(); }))
            << "the alert does not close";
    }
}
