/*
 * Checks the instrument library in two layers. The free functions libraryFamilies, libraryGroups
 * and libraryDetail turn a song, a filter and a search into sections and row texts; their results
 * are reduced to Shown values and compared with id lists built by ids and voices. The
 * LibraryActions tests drive an InstrumentLibrary on a live Studio, then read the song, current
 * track, sheet and undo ledger back from that studio. Choosing an entry closes the sheet, so a
 * test opens "library" again before it chooses once more.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "document/StudioAction3.h"
#include "instruments/InstrumentLibrary.h"
#include "stage/SongEdits.h"
#include "stage/StageFixture.h"
#include "support/Screens.h"

namespace quillmar::instrument {
namespace {

using stage::testing::StageTest;

// A section reduced to what the tests compare: its title and its entry ids in order. gtest finds
// PrintTo by argument-dependent lookup, so a failure prints a readable line such as "Brass: 18
// 59".
struct Shown {
    std::string title;
    std::vector<std::string> ids;
    bool operator==(const Shown&) const = default;
    friend void PrintTo(const Shown& s, std::ostream* os) {
        *os << s.title << ":";
        for (const auto& id : s.ids) *os << " " << id;
    }
};

std::vector<Shown> shown(const std::vector<LibrarySection>& groups) {
    std::vector<Shown> out;
    for (const auto& s : groups) {
        // The section's id doubles as its title, so the expected text changes with the language of
        // the list.
        Shown one{s.id, {}};
        for (const auto& e : s.entries) one.ids.push_back(e.id());
        out.push_back(one);
    }
    return out;
}

// Expands inclusive spans into decimal ids: {{0, 0}, {5, 5}, {26, 31}} gives 0, 5 and 26 to 31,
// eight ids. A single id is a span from itself to itself. Nothing is sorted, so the spans must
// stand in the order the list should show.
std::vector<std::string> ids(std::initializer_list<std::pair<int, int>> spans) {
    std::vector<std::string> out;
    for (auto [a, b] : spans)
        for (int i = a; i <= b; ++i) out.push_back(std::to_string(i));
    return out;
}

// A voice's id is the piano's track number 0 followed by the voice's raw name, as in 0bright.
// Plain 0 is the piano itself.
std::vector<std::string> voices() {
    std::vector<std::string> out;
    for (PianoVoice v : allPianoVoices) out.push_back("0" + std::string(raw(v)));
    return out;
}

// ---- Families and groups --------------------------------------------------------------------------------

TEST(LibraryGroups, EverythingIsThirteenSectionsInCatalogueOrder) {
    const Song song = StageTest::song();
    const std::vector<std::pair<const char*, const char*>> titles{
        {"Keys", "键盘"},          {"Guitars", "吉他与贝斯"},      {"Percussion", "打击乐"},
        {"Choir", "人声与合唱"},   {"Strings", "弦乐"},            {"Chinese plucked", "中国弹拨"},
        {"Chinese bowed", "中国拉弦"}, {"Woodwinds", "木管"},      {"Brass", "铜管"},
        {"Free reeds", "簧片"},    {"World", "世界乐器"},          {"Chinese winds", "中国吹管"},
        {"Chinese percussion", "中国打击"}};
    // Entry i belongs to titles[i], so the two tables must change together. The spans cover 0 to
    // 106, each id once. They are not one rising run: Keys takes 0, 5 and 26 to 31, because the
    // low numbers are spread over several families.
    const std::vector<std::vector<std::string>> entries{
        ids({{0, 0}, {5, 5}, {26, 31}}),   ids({{1, 2}, {37, 47}}),   ids({{3, 3}, {21, 21}, {61, 70}}),
        ids({{4, 4}, {71, 72}}),           ids({{6, 6}, {9, 12}, {32, 36}}), ids({{7, 7}, {79, 87}}),
        ids({{8, 8}, {88, 92}}),           ids({{13, 16}, {48, 58}}), ids({{17, 20}, {59, 60}}),
        ids({{22, 25}}),                   ids({{73, 78}}),           ids({{93, 102}}),
        ids({{103, 106}})};
    for (bool english : {true, false}) {
        SCOPED_TRACE(english);
        std::vector<Shown> expected;
        std::vector<std::string> families;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            const std::string title = english ? titles[i].first : titles[i].second;
            expected.push_back({title, entries[i]});
            families.push_back(title);
        }
        // The family names must come in the same order as the sections.
        EXPECT_EQ(libraryFamilies(english), families);
        const auto groups = libraryGroups(song, "", "", english);
        EXPECT_EQ(shown(groups), expected);
        std::size_t total = 0;
        for (const auto& s : groups) total += s.entries.size();
        // Counted apart from the comparison above: if that fails, this total tells whether entries
        // were lost or only moved.
        EXPECT_EQ(total, 107u);
    }
}

TEST(LibraryGroups, SearchAndFilters) {
    Song song = StageTest::song();
    // toggle adds a track the song does not have yet. Both come after the fixed tracks 0 to 4, yet
    // in the @used case 30 must stand beside 0 under Keys and 7 in its own family after Choir.
    stage::toggle(song, 30);
    stage::toggle(song, 7);
    // en and zh hold the same ids under different titles: the language of the list changes what a
    // section is called, not what a search finds.
    struct Case {
        const char* name;
        std::string filter, search;
        std::vector<Shown> en, zh;
    };
    const auto harpsichord = std::vector<std::string>{"0harpsichord"};
    // Two results worth tracing: "guitar bass" keeps 5 of the 13 Guitars entries, namely 2 and 43
    // to 46, as a row needs both words. A search that finds piano voices puts them in a section of
    // their own before the families, and Keys then starts at 5 instead of 0.
    const std::vector<Case> cases{
        {"harpsichord: the voice, then the instrument", "", "harpsichord",
         {{"Piano voices", harpsichord}, {"Keys", {"26"}}}, {{"钢琴音色", harpsichord}, {"键盘", {"26"}}}},
        {"keys: every voice, then the rest of the family without the plain piano", "", "keys",
         {{"Piano voices", voices()}, {"Keys", ids({{5, 5}, {26, 31}})}},
         {{"钢琴音色", voices()}, {"键盘", ids({{5, 5}, {26, 31}})}}},
        {"both words must occur", "", "guitar bass", {{"Guitars", ids({{2, 2}, {43, 46}})}},
         {{"吉他与贝斯", ids({{2, 2}, {43, 46}})}}},
        {"case and surrounding space do not matter", "", "  GUITAR\tBass \n", {{"Guitars", ids({{2, 2}, {43, 46}})}},
         {{"吉他与贝斯", ids({{2, 2}, {43, 46}})}}},
        {"only spaces is no search", "@piano", "   ", {{"Piano voices", voices()}}, {{"钢琴音色", voices()}}},
        {"in use keeps catalogue order, not the order of adding", "@used", "",
         {{"Keys", {"0", "30"}}, {"Guitars", {"1", "2"}}, {"Percussion", {"3"}}, {"Choir", {"4"}},
          {"Chinese plucked", {"7"}}},
         {{"键盘", {"0", "30"}}, {"吉他与贝斯", {"1", "2"}}, {"打击乐", {"3"}}, {"人声与合唱", {"4"}},
          {"中国弹拨", {"7"}}}},
        {"in use with a piano search lists its voices", "@used", "grand",
         {{"Piano voices", {"0concert", "0bright", "0studio"}}},
         {{"钢琴音色", {"0concert", "0bright", "0studio"}}}},
        {"a family filter keeps that family and the search", "", "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.en.empty()) continue;
        EXPECT_EQ(shown(libraryGroups(song, c.filter, c.search, true)), c.en);
        EXPECT_EQ(shown(libraryGroups(song, c.filter, c.search, false)), c.zh);
    }

    // 中国 reaches exactly the four Chinese families, 30 entries, in either language.
    for (bool english : {true, false}) {
        // The Chinese family names are searched even when the list is shown in English. The 30
        // entries are 10 plucked, 6 bowed, 10 winds and 4 percussion.
        const auto groups = libraryGroups(song, "", "中国", english);
        // Fatal, because groups[3] is read below.
        ASSERT_EQ(groups.size(), 4u);
        std::size_t total = 0;
        for (const auto& s : groups) total += s.entries.size();
        EXPECT_EQ(total, 30u);
        EXPECT_EQ(groups[0].id, english ? "Chinese plucked" : "中国弹拨");
        EXPECT_EQ(groups[3].id, english ? "Chinese percussion" : "中国打击");
    }

    // A family title is matched in the language it was chosen in: after a switch the list is empty.
    EXPECT_EQ(shown(libraryGroups(song, "Brass", "", true)), (std::vector<Shown>{{"Brass", ids({{17, 20}, {59, 60}})}}));
    // Filter and search narrow together: of the six Brass entries only 18 and 59 match the word.
    EXPECT_EQ(shown(libraryGroups(song, "Brass", "trumpet", true)), (std::vector<Shown>{{"Brass", {"18", "59"}}}));
    EXPECT_TRUE(libraryGroups(song, "Brass", "", false).empty());
    EXPECT_TRUE(libraryGroups(song, "铜管", "", true).empty());
    EXPECT_TRUE(libraryGroups(song, "@nothing", "zzz", true).empty());
}

TEST(LibraryGroups, OddSearchTextIsPlainContainment) {
    const Song song = StageTest::song();
    struct Case {
        const char* name;
        std::string search;
        std::vector<std::string> first;  // ids of the first section; empty: nothing matches
    };
    const std::vector<Case> cases{
        {"full-width Latin folds to the plain letters", "ＨＡＲＰＳＩＣＨＯＲＤ", {"0harpsichord"}},
        {"Chinese and Latin words together", "羽管 harpsichord", {"0harpsichord"}},
        {"ideographic space separates words", "钢琴\u3000Bell", {"0fm"}},
        {"emoji matches nothing", "🎹", {}},
        {"a dot is a dot, not any character", ".", {}},
        {"a star is not a pattern", "*", {}},
        {"an open bracket is not a pattern", "[", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter is empty and the titles are English throughout, so the search text alone
        // decides the result.
        const auto groups = libraryGroups(song, "", c.search, true);
        if (c.first.empty()) {
            EXPECT_TRUE(groups.empty());
        } else {
            // Stops the whole test, not just this case, since front() on an empty vector is
            // undefined.
            ASSERT_FALSE(groups.empty());
            EXPECT_EQ(shown(groups).front().ids, c.first);
        }
    }
    // Ten thousand characters: one long word matches nothing, many repeated words still match.
    EXPECT_TRUE(libraryGroups(song, "", std::string(10'000, 'a'), true).empty());
    // Adds whole seven-character pieces until the length reaches 10'000, so the text ends at
    // 10'003 characters, 1429 words, with none cut short.
    std::string many;
    while (many.size() < 10'000) many += "guitar ";
    const auto guitars = libraryGroups(song, "", many, false);
    ASSERT_EQ(guitars.size(), 1u);
    EXPECT_EQ(guitars[0].id, "吉他与贝斯");
}

TEST(LibraryDetail, TheRowTexts) {
    // The piano voice and the guitar source are set before the table is read, because the texts of
    // tracks 0 and 1 depend on them.
    Song song = StageTest::song();
    song.piano = PianoVoice::felt;
    song.rig.source = GuitarSource::nylon;
    struct Case {
        LibraryItem item;
        const char* en;
        const char* zh;
    };
    // A LibraryItem without a voice is the instrument itself. Track 0 then shows the name of the
    // song's piano voice, while a voice row shows either that it is the current one or its range.
    // Track 3 counts its pads, track 4 tells whether a take exists, and 2 and 11 show their lowest
    // and highest note.
    const Case cases[] = {
        {{0, std::nullopt}, "Felt Piano", "柔音钢琴"},
        {{0, PianoVoice::felt}, "Current voice", "已选音色"},
        {{0, PianoVoice::clav}, "A0 \u2013 C8", "A0 \u2013 C8"},
        {{2, std::nullopt}, "E1 \u2013 G4", "E1 \u2013 G4"},
        {{3, std::nullopt}, "11 drum pads", "11 个击打区"},
        {{4, std::nullopt}, "No recording", "暂无录音"},
        {{11, std::nullopt}, "C2 \u2013 C6", "C2 \u2013 C6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.id());
        EXPECT_EQ(libraryDetail(c.item, song, true), c.en);
        EXPECT_EQ(libraryDetail(c.item, song, false), c.zh);
    }
    // Track 1 shows the title of the rig's guitar source, so the expected text is taken from
    // title() and not spelled out.
    EXPECT_EQ(libraryDetail({1, std::nullopt}, song, true), std::string(title(GuitarSource::nylon, true)));
    // Four bytes are no complete WAV file, yet the row calls them a recording: the text does not
    // depend on a take that can be decoded.
    song.voice = Bytes(std::string("RIFF"));
    EXPECT_EQ(libraryDetail({4, std::nullopt}, song, true), "Recorded voice");
    EXPECT_EQ(libraryDetail({4, std::nullopt}, song, false), "人声录音");
}

// ---- Rows and actions on a real stage -------------------------------------------------------------------

class LibraryActions : public StageTest {
protected:
    // gtest builds a new fixture object for each test, so songs, history and language do not carry
    // over from one to the next.
    std::unique_ptr<stage::Studio> studio = make();

    void SetUp() override {
        studio->setSong(song({Note{.t = 0, .n = 60, .s = 0, .d = 4, .v = 90}, Note{.t = 0, .n = 64, .s = 4, .d = 4, .v = 90}}));
        // Starts with the sheet open so that a test can see it close.
        studio->setSheet("library");
        // Chinese is the starting language; English texts are expected only after setEnMode(true).
        studio->setEnMode(false);
    }
    // Undo steps recorded so far. setSong leaves the ledger alone in these tests, so the number
    // counts what the library itself did.
    std::size_t steps() const { return studio->history().ledger.past.size(); }
    std::optional<document::StudioAction3> lastAction() const { return studio->history().undoAction(); }
};

TEST_F(LibraryActions, FixedTracksAreSelectedNeverAddedOrRemoved) {
    InstrumentLibrary lib(*studio);
    // Makes one of the five fixed tracks current, so the loop sees both kinds of title: 当前 for
    // track 1 and 选用 for the other four.
    studio->select(1, 0);
    for (std::int64_t t = 0; t < 5; ++t) {
        SCOPED_TRACE(t);
        const auto row = lib.row({t, std::nullopt});
        EXPECT_TRUE(row.added);
        EXPECT_EQ(row.selected, t == 1);
        EXPECT_TRUE(row.mainSymbol.isEmpty());
        EXPECT_EQ(row.mainTitle.toStdString(), t == 1 ? "当前" : "选用");
    }
    const auto before = studio->song();
    // None of these four ids may be removed: 2 is a fixed track, 40 is an instrument the song does
    // not contain, and -3 and 500 lie outside the catalogue's 0 to 106. remove has to turn them
    // away before it records anything, as the step count must stay 0.
    lib.remove(2);
    lib.remove(40);  // not an extra track
    lib.remove(-3);
    lib.remove(500);
    EXPECT_EQ(studio->song(), before);
    EXPECT_EQ(steps(), 0u);

    const auto harp = lib.row({6, std::nullopt});
    EXPECT_FALSE(harp.added);
    EXPECT_EQ(harp.mainTitle.toStdString(), "添加");
    EXPECT_EQ(harp.mainSymbol.toStdString(), "plus");
    // The voice track cannot be previewed without a take, but can be chosen.
    EXPECT_FALSE(lib.row({4, std::nullopt}).available);
    // The same library object answers in the new language at once: row texts follow the studio's
    // mode at the time of the call.
    studio->setEnMode(true);
    EXPECT_EQ(lib.row({1, std::nullopt}).mainTitle.toStdString(), "Active");
    EXPECT_EQ(lib.row({6, std::nullopt}).previewLabel.toStdString(), "Preview Harp");
    studio->setEnMode(false);
}

TEST_F(LibraryActions, AddingIsOneUndoStepThatSelectsAndCloses) {
    // Six extras already: the new one lands at position 11, so the strip starts at 7.
    Song six = studio->song();
    for (std::int64_t t : {22, 23, 24, 25, 26, 27}) stage::toggle(six, t);
    studio->setSong(six);
    // A mode other than 0, so that the return to 0 after choosing can be seen.
    studio->setMode(1);
    InstrumentLibrary lib(*studio);
    lib.choose({30, std::nullopt});
    EXPECT_EQ(studio->song().tracks().back(), 30);
    EXPECT_EQ(studio->track(), 30);
    // The page is the track's position minus 4. Fixed tracks take positions 0 to 4 and the six
    // extras 5 to 10, so 30 stands at 11 and the page is 7.
    EXPECT_EQ(studio->page(), 11 - 4);
    EXPECT_EQ(studio->mode(), 0);
    EXPECT_EQ(studio->sheet(), "");
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(lastAction(), document::StudioAction3::tracks);

    const auto added = lib.row({30, std::nullopt});
    EXPECT_TRUE(added.added);
    EXPECT_TRUE(added.selected);
    EXPECT_EQ(added.mainTitle.toStdString(), "当前");

    // Choosing it again changes nothing and records nothing.
    studio->setSheet("library");
    lib.choose({30, std::nullopt});
    EXPECT_EQ(steps(), 1u);

    studio->setSheet("");
    // false moves back one step. That single step must take the added track out again and leave
    // the six extras in their order.
    studio->moveHistory(false);
    EXPECT_EQ(studio->song().extraTracks, six.extraTracks);

    // Near the front the page stays at 0.
    studio->setSheet("library");
    Song none = studio->song();
    // toggle takes out a track that is present, so this empties the extras and 9 will land at
    // position 5.
    for (std::int64_t t : six.extraTracks) stage::toggle(none, t);
    studio->setSong(none);
    lib.choose({9, std::nullopt});
    EXPECT_EQ(studio->page(), 1);  // position 5
    studio->setSheet("library");
    // Position 0 minus 4 would be negative; the page is held at 0.
    lib.choose({0, std::nullopt});
    EXPECT_EQ(studio->page(), 0);
}

TEST_F(LibraryActions, VoicesKeepThePianoNotes) {
    InstrumentLibrary lib(*studio);
    // auto makes a copy here, so the comparison after the change of voice is against the notes as
    // they were.
    const auto notes = studio->song().events;
    // Choosing what is already set still selects the track and closes the sheet, but must leave no
    // undo step.
    lib.choose({0, PianoVoice::concert});  // the current voice
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(studio->track(), 0);
    EXPECT_EQ(studio->sheet(), "");

    studio->setSheet("library");
    lib.choose({0, PianoVoice::tines});
    EXPECT_EQ(studio->song().piano, PianoVoice::tines);
    EXPECT_EQ(studio->song().events, notes);
    ASSERT_EQ(steps(), 1u);
    EXPECT_EQ(lastAction(), document::StudioAction3::tracks);
    EXPECT_TRUE(lib.row({0, PianoVoice::tines}).selected);
    EXPECT_FALSE(lib.row({0, PianoVoice::concert}).selected);
    EXPECT_EQ(lib.detail({0, PianoVoice::tines}), "已选音色");

    // The piano's voice button lists the voices and clears the search.
    lib.setSearch("oboe");
    lib.showVoices();
    EXPECT_EQ(lib.filter(), "@piano");
    EXPECT_EQ(lib.search(), "");
    ASSERT_EQ(lib.groups().size(), 1u);
    EXPECT_EQ(lib.groups()[0].entries.size(), 10u);
}

TEST_F(LibraryActions, RemovalAsksWithTheNotesNowAndFocusesWhatRemains) {
    Song s = studio->song();
    stage::toggle(s, 30);
    stage::toggle(s, 9);
    // Gives track 30 one note of its own, so that removal has something to count and to delete.
    // Track 9 stays without notes.
    s.events.push_back(Note{.t = 30, .n = 60, .s = 0, .d = 4, .v = 90});
    studio->setSong(s);
    // The track to be removed is also the current one, which forces the selection to move when it
    // goes.
    studio->select(30, 0);
    InstrumentLibrary lib(*studio);

    EXPECT_EQ(removalMessage(studio->song(), 9, true), "Remove Violin and its 0 notes from this project.");
    EXPECT_EQ(removalMessage(studio->song(), 9, false), "将从当前作品移除“小提琴”及其 0 个音符。");
    lib.askRemoval(30);
    // A second note arrives on track 30 while the question is open. The text must then say 2, so
    // the notes are counted when the text is read, not when askRemoval was called.
    s = studio->song();
    s.events.push_back(Note{.t = 30, .n = 62, .s = 4, .d = 4, .v = 90});
    studio->setSong(s);
    EXPECT_EQ(lib.removalText().toStdString(), "将从当前作品移除“" + cn()[30] + "”及其 2 个音符。");
    studio->setEnMode(true);
    EXPECT_EQ(lib.removalTitle().toStdString(), "Remove track?");
    EXPECT_EQ(lib.removalText().toStdString(), "Remove " + en()[30] + " and its 2 notes from this project.");
    studio->setEnMode(false);
    EXPECT_EQ(lib.removalTitle().toStdString(), "移除声部？");

    // Auditions 9, which is not the track being removed: confirming must end the audition all the
    // same.
    lib.preview({9, std::nullopt});
    lib.confirmRemoval();
    EXPECT_FALSE(lib.removal());
    EXPECT_FALSE(lib.auditioned());
    // Only 30 leaves the extras, and its two notes go with it, so no note points at a track the
    // song no longer has.
    EXPECT_EQ(studio->song().extraTracks, (std::vector<std::int64_t>{9}));
    EXPECT_TRUE(std::none_of(studio->song().events.begin(), studio->song().events.end(),
                             [](const Note& n) { return n.t == 30; }));
    EXPECT_EQ(studio->track(), 0);  // the removed track was current
    EXPECT_EQ(studio->sheet(), "library");
    EXPECT_EQ(lastAction(), document::StudioAction3::tracks);

    // Removing another track keeps the current one.
    studio->select(2, 0);
    lib.remove(9);
    EXPECT_EQ(studio->track(), 2);
    EXPECT_TRUE(studio->song().extraTracks.empty());
    // The confirmed removal and the direct one count one step each.
    EXPECT_EQ(steps(), 2u);

    // Cancelling only clears the question.
    lib.askRemoval(9);
    lib.dismissRemoval();
    EXPECT_FALSE(lib.removal());
}

TEST_F(LibraryActions, ModeledMarksExactlyTheChineseFamilies) {
    InstrumentLibrary lib(*studio);
    int count = 0;
    for (const auto& section : lib.groups()) {
        for (const auto& item : section.entries) {
            // Asks for the Chinese name whatever the language of the view, because there the four
            // families share the beginning 中国.
            const bool chinese = family(item.t, false).starts_with("中国");
            EXPECT_EQ(lib.row(item).modeled, chinese) << item.id();
            count += chinese;
        }
    }
    // Keeps the loop from passing for nothing: if no family matched and no row were marked, both
    // sides would agree on false throughout.
    EXPECT_EQ(count, 30);
}

TEST_F(LibraryActions, ClosingAfterAPreviewStopsOnce) {
    struct Case {
        bool preview;
        int stops;
    };
    for (const auto& c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.preview);
        // A new library for each case, so the first case's audition cannot reach the second.
        auto lib = std::make_unique<InstrumentLibrary>(*studio);
        if (c.preview) {
            lib->preview({0, PianoVoice::bright});
            EXPECT_EQ(lib->auditioned(), "0bright");
            EXPECT_TRUE(lib->row({0, PianoVoice::bright}).previewing);
            EXPECT_FALSE(lib->row({0, PianoVoice::concert}).previewing);
        }
        // A running transport shows whether the panel's departure stopped the stage.
        int stops = 0;
        // Both rounds use the same library. After a preview the first disappear stops the stage
        // and the second must not, giving 1 and not 2; without a preview neither does.
        for (int round = 0; round < 2; ++round) {
            studio->start(false, false, false);
            ASSERT_TRUE(studio->running());
            lib->disappear();
            if (!studio->running()) ++stops;
            // Ends the round with the stage stopped, so that the next start begins from the same
            // state even when disappear left it running.
            studio->stop(true, false);
        }
        EXPECT_EQ(stops, c.stops);
    }
}

TEST_F(LibraryActions, TheModelRowsFollowTheStageAndTheView) {
    InstrumentLibrary lib(*studio);
    QSignalSpy restarted(&lib, &InstrumentLibrary::listRestarted);
    EXPECT_EQ(lib.rowModel().rowCount(), 107);
    EXPECT_EQ(lib.sectionTotal(), 13);
    EXPECT_EQ(lib.countText().toStdString(), "107 个声部");
    lib.setFilterText(QStringLiteral("@piano"));
    EXPECT_EQ(lib.rowModel().rowCount(), 10);
    // Ten rows are shown, but the text keeps counting the whole catalogue.
    EXPECT_EQ(lib.countText().toStdString(), "107 个声部");
    // @piano is not a family, so the label falls back to the general word; a family filter shows
    // its own title instead.
    EXPECT_EQ(lib.groupLabel().toStdString(), "分组");
    lib.setFilterText(QStringLiteral("铜管"));
    EXPECT_EQ(lib.groupLabel().toStdString(), "铜管");
    studio->setEnMode(true);
    EXPECT_TRUE(lib.empty());  // the stale family filter
    EXPECT_EQ(lib.countText().toStdString(), "107 instruments");
    lib.showAll();
    EXPECT_EQ(lib.rowModel().rowCount(), 107);
    // A lower bound: two filters, the change of language and showAll are four occasions to
    // restart, and the test does not fix which of them signal.
    EXPECT_GE(restarted.count(), 3);
    studio->setEnMode(false);

    // A change of the song reaches the rows at once.
    const auto index = lib.rowModel().index(1);  // the pipe organ
    EXPECT_FALSE(lib.rowModel().data(index, LibraryRows::AddedRole).toBool());
    Song s = studio->song();
    stage::toggle(s, 5);
    studio->setSong(s);
    EXPECT_TRUE(lib.rowModel().data(index, LibraryRows::AddedRole).toBool());
    // Track 5 is now an extra and not a fixed track, so its row also offers removal.
    EXPECT_TRUE(lib.rowModel().data(index, LibraryRows::RemoveButtonRole).toBool());
}

}  // namespace
}  // namespace quillmar::instrument
