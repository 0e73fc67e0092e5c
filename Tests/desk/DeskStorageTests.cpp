/*
 * Tests how Desk3 and its Vault3 keep a project on disk, on real files in temporary folders with a
 * fake clock in place of waiting. An edit arms an autosave on the clock, the vault does the file
 * work on its own queue, and a follow-up then runs on the test's thread to clear the edited flag,
 * set hints and call back. The tests steer these stages apart by advancing the clock, syncing the
 * queue and processing Qt events, in that order. That lets them place an edit, a second
 * replacement or the end of the desk between a store and its follow-up.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/Files3.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Vault3.h"
#include "support/Tools.h"

namespace quillmar::desk {
namespace {

namespace fs = std::filesystem;
using document::Opus;
using document::Part3;
using document::StudioAction3;
using document::Tone3;
using document::Vault3;
using quillmar::testing::readAll;
using quillmar::testing::TempFolder;
using quillmar::testing::writeAll;

// Shared by the start-up table and the set-aside test; it has to match the desk's message
// character for character.
constexpr std::string_view unreadable = "会话与备份均无法读取，请从版本库恢复";

// A default project that differs from another by its title, already passed through checked() so
// that it can be compared with what a desk holds or a file gives back.
Opus titled(std::string title) {
    Opus opus;
    opus.title = std::move(title);
    return opus.checked();
}

// Takes the project by value and returns the changed copy, so the caller's own stays as a record
// of the earlier state. The new id makes every result differ from the others, even for the same
// start, so an install of it is always a real change.
Opus withNote(Opus opus, double start) {
    Tone3 tone;
    tone.id = Uuid::make();
    tone.start = start;
    opus.parts.edit()[0].notes.edit().push_back(tone);
    return opus;
}

// Sets the language for a scope. The old value is read in the initializer list, before the body
// overwrites it, and put back by the destructor, also when an ASSERT leaves the test early.
struct Language {
    explicit Language(bool english) : was(Lang::english()) { Lang::setEnglish(english); }
    ~Language() { Lang::setEnglish(was); }
    bool was;
};

std::vector<fs::path> filesIn(const fs::path& folder, std::string_view ending) {
    std::vector<fs::path> out;
    // With the error code a missing or unreadable folder gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The length is tested first because the subtraction is unsigned: for a name shorter than
        // the ending it would wrap round to a huge position.
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            out.push_back(entry.path());
    }
    return out;
}

// The order of the members matters. The folder is built from temp, so temp comes first, and
// members are destroyed from the last to the first: the desk goes before the vault, and both
// before the counter and the fakes they use.
struct DeskStorageTest : ::testing::Test {
    TempFolder temp;
    fs::path folder = temp.path() / "Quillmar-Studio-3";
    testing::FakeDeskServices3 fakes;
    std::atomic<int> renames{0};
    std::shared_ptr<Vault3> vault;
    std::unique_ptr<Desk3> desk;

    // The language is global to the process, and most expected texts below are the Chinese ones,
    // so each test starts from Chinese whatever ran before it.
    void SetUp() override { Lang::setEnglish(false); }

    std::shared_ptr<Vault3> makeVault(const fs::path& at) {
        auto v = std::make_shared<Vault3>(at, Vault3::studioByteLimit);
        // Counts each rename the vault is about to make, which shows how many files a store put in
        // place. The counter is atomic because the hook can run on the vault's queue while the
        // test reads it here.
        v->beforeRename = [this] { ++renames; };
        return v;
    }

    // Makes a new vault over whatever folder names at that moment, so a test that wants another
    // place must set folder before the call. The vault is kept in the fixture so that tests can
    // ask it directly and compare with the desk.
    Desk3& open() {
        vault = makeVault(folder);
        desk = std::make_unique<Desk3>(vault, fakes.services());
        return *desk;
    }

    // Waits for everything queued on the vault and runs the follow-ups it posted.
    void drain() {
        // Sync returns once the work queued before it is done, and by then the follow-ups are
        // posted but have not run. Processing events runs them here, several times over so that
        // events posted by a follow-up get their turn as well. The order cannot be swapped: events
        // processed first would find nothing.
        vault->io().sync([] {});
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    fs::path current() const { return folder / "current.json"; }
    fs::path previous() const { return folder / "previous.json"; }
    // Parses the file again from disk, so a comparison checks what was written and not an object
    // in memory.
    Opus stored(const fs::path& path) const { return Opus::read(Files3::read(path)); }
};

TEST_F(DeskStorageTest, StartUpMatrix) {
    const Opus saved = titled("Saved");
    const Opus backup = titled("Backup");
    // Cut off in the middle of an object, as a write that never finished would leave it.
    const std::string corrupt = "{\"version\": 3, \"title\": ";
    struct Case {
        const char* name;
        std::optional<std::string> currentFile, previousFile;
        std::string title;  // of the opened project
        bool startsFresh;
        std::string hint, error;
    };
    // Only the empty vault starts fresh. A file that is present but unreadable is no fresh start,
    // even where the user gets no message, as with a corrupt previous file alone. The unreadable
    // message needs a corrupt current file and no backup to fall back on.
    const Case cases[] = {
        {"empty vault", std::nullopt, std::nullopt, "未命名作品", true, "选择音轨与位置，双击轨名可重命名", ""},
        {"valid current", saved.data3().string(), backup.data3().string(), "Saved", false, "已恢复上次会话", ""},
        {"corrupt current, valid previous", corrupt, backup.data3().string(), "Backup", false,
         "上次保存异常，已恢复前一份备份", ""},
        {"corrupt current alone", corrupt, std::nullopt, "未命名作品", false, "选择音轨与位置，双击轨名可重命名",
         std::string(unreadable)},
        {"both corrupt", corrupt, corrupt, "未命名作品", false, "选择音轨与位置，双击轨名可重命名",
         std::string(unreadable)},
        {"corrupt previous alone", std::nullopt, corrupt, "未命名作品", false, "选择音轨与位置，双击轨名可重命名", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder place;
        // Each row gets a folder of its own and points the fixture's folder at it, so current(),
        // previous() and open() follow along.
        folder = place.path() / "vault";
        fs::create_directories(folder);
        if (c.currentFile) writeAll(current(), *c.currentFile);
        if (c.previousFile) writeAll(previous(), *c.previousFile);
        Desk3& d = open();
        EXPECT_EQ(d.session().current().score.title, c.title);
        EXPECT_EQ(d.startsFresh(), c.startsFresh);
        EXPECT_EQ(d.hint(), c.hint);
        EXPECT_EQ(d.error(), c.error);
        // Restoring counts as no edit: nothing to save and nothing to undo, even when the project
        // came from the backup.
        EXPECT_FALSE(d.edited());
        EXPECT_EQ(d.session().commands().ledger.past.size(), 0u);
        EXPECT_EQ(d.versions(), vault->versions());
        // Start-up writes nothing.
        EXPECT_EQ(c.currentFile ? std::optional(readAll(current())) : std::nullopt, c.currentFile);
        EXPECT_EQ(renames.load(), 0);
        // Ends this row's desk before its temporary folder goes at the end of the turn.
        desk.reset();
    }
}

TEST_F(DeskStorageTest, AVaultWithVersionsListsThemAtStart) {
    {
        // This vault lives in an inner scope and is gone before the desk opens its own over the
        // same folder.
        Vault3 earlier(folder, Vault3::studioByteLimit);
        earlier.store(titled("One"), true);
        earlier.store(titled("Two"), true);
    }
    Desk3& d = open();
    EXPECT_EQ(d.versions().size(), 2u);
    EXPECT_EQ(d.versions(), vault->versions());
    EXPECT_TRUE(d.startsFresh());  // versions are no session
}

TEST_F(DeskStorageTest, ABurstOfEditsEndsInOneStore) {
    Desk3& d = open();
    Opus opus = d.session().current().score;
    for (int i = 0; i < 10; ++i) {
        opus = withNote(opus, i);
        d.install(opus);
        // The clock moves after each edit, so the last edit is already 0.05 s old when the loop
        // ends.
        fakes.clock->advance(0.05);
    }
    EXPECT_TRUE(d.edited());
    // Exactly 0.5 s after the last edit, and 0.95 s after the first, nothing may be stored yet:
    // each edit starts the wait again.
    fakes.clock->advance(0.5 - 0.05);  // 0.5 s after the last edit
    drain();
    EXPECT_FALSE(fs::exists(current()));
    // Now 0.56 s after the last edit, which is past the delay.
    fakes.clock->advance(0.06);
    drain();
    ASSERT_TRUE(fs::exists(current()));
    // A single rename, since there was no current file to move to previous. Ten edits that were
    // stored one by one would have made many more.
    EXPECT_EQ(renames.load(), 1);
    EXPECT_EQ(stored(current()), opus);
    EXPECT_FALSE(d.edited());
    EXPECT_EQ(d.versions(), vault->versions());
    EXPECT_EQ(d.storage(), vault->sizes());
    // Long after the store the clock may hold no leftover autosave that would write again.
    fakes.clock->advance(10);
    drain();
    EXPECT_EQ(renames.load(), 1);
    EXPECT_FALSE(d.save(false, false, false));  // nothing edited since
}

TEST_F(DeskStorageTest, AnEditDuringAStoreKeepsTheDeskEditedAndSavesAgain) {
    Desk3& d = open();
    const Opus first = withNote(d.session().current().score, 0);
    d.install(first);
    // Enough to set off the autosave of the first edit.
    fakes.clock->advance(0.55);
    vault->io().sync([] {});  // the store has run; its follow-up waits for this thread
    const Opus second = withNote(first, 1);
    d.install(second);
    // The follow-up reports on the first project while the desk already holds the second. It must
    // not clear the edited flag, or the second edit would never be saved.
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.edited());
    EXPECT_EQ(stored(current()), first);
    fakes.clock->advance(0.55);
    drain();
    EXPECT_FALSE(d.edited());
    EXPECT_EQ(stored(current()), second);
    // The second store kept the earlier session by moving it to previous.json.
    EXPECT_EQ(stored(previous()), first);
}

TEST_F(DeskStorageTest, SaveModes) {
    Desk3& d = open();
    d.install(withNote(d.session().current().score, 0));
    // The edit has armed exactly one autosave, which the immediate save below has to take off the
    // clock.
    ASSERT_EQ(fakes.clock->waiting(), 1u);

    // Now: the store is done when the call returns, and the waiting autosave is cancelled.
    std::vector<bool> outcomes;
    // The three flags are, in order, a version, now, and leaving the desk. True means that a store
    // was begun; how it ended is told by the callback.
    EXPECT_TRUE(d.save(false, true, false, [&](bool ok) { outcomes.push_back(ok); }));
    EXPECT_TRUE(fs::exists(current()));
    EXPECT_EQ(renames.load(), 1);
    EXPECT_TRUE(d.edited());  // the follow-up runs on this thread later
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.edited());
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    // Had the autosave stayed on the clock, it would fire here and raise the rename count.
    fakes.clock->advance(1);
    drain();
    EXPECT_EQ(renames.load(), 1);

    // Leaving the desk: stored at once, without the clock.
    d.install(withNote(d.session().current().score, 1));
    // No advance of the clock follows, so the file can only come from this call.
    EXPECT_TRUE(d.save(false, false, true));
    drain();
    EXPECT_EQ(renames.load(), 3);  // previous and current
    EXPECT_FALSE(d.edited());
    EXPECT_EQ(stored(current()), d.session().current().score);

    // A version: a dated copy and the hint in the language of the moment.
    for (bool english : {false, true}) {
        // Lives until the end of the turn and so covers drain(), where the follow-up writes the
        // hint.
        Language language(english);
        // Counted anew each time, because versions() also lists previous.json, which exists by
        // now.
        const auto before = vault->versions().size();
        // Emptied first, so that the text found below must come from this save and not from the
        // turn before.
        d.setHint("");
        EXPECT_TRUE(d.save(true, false, false));
        drain();
        EXPECT_EQ(vault->versions().size(), before + 1);
        EXPECT_EQ(d.versions(), vault->versions());
        EXPECT_EQ(d.hint(), english ? "Saved a project version." : "版本已存入工程库");
    }

    // A version whose project changed meanwhile says nothing.
    d.setHint("");
    d.save(true, false, false);
    // The edit comes after the save was begun and before its follow-up runs in drain(), so the
    // version on disk is no longer the project on the desk.
    d.install(withNote(d.session().current().score, 2));
    drain();
    EXPECT_EQ(d.hint(), "");
    EXPECT_TRUE(d.edited());

    d.updateStorage();
    drain();
    EXPECT_EQ(d.storage(), vault->sizes());
    EXPECT_TRUE(d.storage().count("current.json"));
}

TEST_F(DeskStorageTest, AFailedStoreKeepsTheDeskEdited) {
    // A plain file stands where a parent folder is needed, so the vault's folder can never be
    // created. This fails for every user, while a folder without write permission would still let
    // an administrator in.
    writeAll(temp.path() / "blocked", "a file where the folder should be");
    folder = temp.path() / "blocked" / "vault";
    Desk3& d = open();
    for (bool english : {false, true}) {
        Language language(english);
        d.setError("");
        d.install(withNote(d.session().current().score, english ? 1 : 0));
        std::vector<bool> outcomes;
        // Still true although the store is going to fail: a store was begun, and the callback then
        // reports false.
        EXPECT_TRUE(d.save(false, true, false, [&](bool ok) { outcomes.push_back(ok); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(outcomes, std::vector<bool>{false});
        const std::string prefix = english ? "Save failed · " : "保存失败 · ";
        // A match at position 0 means that the message starts with the prefix. The next check
        // wants some detail behind it.
        EXPECT_EQ(d.error().rfind(prefix, 0), 0u) << d.error();
        EXPECT_GT(d.error().size(), prefix.size());
        EXPECT_TRUE(d.edited());
    }

    // A replacement waiting for the failed version store does not happen.
    const Opus before = d.session().current().score;
    // The loop's language object is gone, so messages are in Chinese again, and the old error is
    // cleared so that the one checked below must be new.
    d.setError("");
    // Opening another project needs the current one stored as a version first. As that fails, the
    // desk keeps its project and drops the pending replacement.
    d.replaceProject(titled("Other"));
    drain();
    EXPECT_EQ(d.session().current().score, before);
    EXPECT_EQ(d.replacement(), std::nullopt);
    EXPECT_EQ(d.error().rfind("保存失败 · ", 0), 0u);
}

TEST_F(DeskStorageTest, ADocumentOverTheLimitIsRefusedByTheVault) {
    vault = std::make_shared<Vault3>(folder, 2000);  // smaller than any project with a few notes
    desk = std::make_unique<Desk3>(vault, fakes.services());
    Opus big = desk->session().current().score;
    // Each turn builds on the last, which gives 40 notes with starts from 0 to 19.5.
    for (int i = 0; i < 40; ++i) big = withNote(big, i * 0.5);
    // The desk itself takes the project; the refusal comes from the vault when the autosave runs.
    desk->install(big);
    fakes.clock->advance(0.55);
    drain();
    EXPECT_EQ(desk->error().rfind("保存失败 · ", 0), 0u) << desk->error();
    EXPECT_TRUE(desk->edited());
    // A refused store leaves nothing behind, neither a session file nor a half-written temporary
    // one.
    EXPECT_FALSE(fs::exists(current()));
    EXPECT_TRUE(filesIn(folder, ".tmp").empty());
}

TEST_F(DeskStorageTest, ReplacingStoresTheCurrentProjectFirst) {
    Desk3& d = open();
    const Opus original = d.session().current().score;
    const Opus restored = titled("Restored");
    // The replacement only waits at this point. The desk goes on showing the original until the
    // version is stored and the follow-up has run, which the checks before drain() rely on.
    d.replaceProject(restored);
    EXPECT_TRUE(d.replacement().has_value());
    EXPECT_EQ(d.hint(), "正在保存当前工程…");
    EXPECT_EQ(d.session().current().score, original);
    drain();
    EXPECT_EQ(d.session().current().score, restored);
    EXPECT_EQ(d.session().commands().undoAction(), StudioAction3::project);
    // Going to the other project is one step in the history, so a single undo leads back to the
    // original.
    EXPECT_EQ(d.session().commands().ledger.past.size(), 1u);
    EXPECT_EQ(d.replacement(), std::nullopt);
    const auto versions = vault->versions();
    ASSERT_EQ(versions.size(), 1u);
    // The version holds the project that was replaced, not the new one.
    EXPECT_EQ(stored(versions[0]), original);
    EXPECT_EQ(d.versions(), versions);

    // The same document again: nothing at all.
    d.replaceProject(restored);
    drain();
    EXPECT_EQ(vault->versions().size(), 1u);
    EXPECT_EQ(d.session().commands().ledger.past.size(), 1u);

    // An invalid document: its message, nothing stored.
    Opus broken = restored;
    // The sidechain points to an id that no track has.
    broken.parts.edit()[0].sidechain = Uuid::make();
    d.replaceProject(broken);
    drain();
    EXPECT_EQ(d.error(), "侧链来源无效");
    EXPECT_EQ(vault->versions().size(), 1u);
    // The refusal comes before the version is stored, so neither the vault nor the desk has moved.
    EXPECT_EQ(d.session().current().score, restored);
}

// The saved version's hint tells of the project as it was saved: the row shows it until the project moves
// on (an edit, the project a replacement installs), and a new version brings it back.
TEST_F(DeskStorageTest, ASavedVersionsHintLastsAsLongAsTheProjectItTellsOf) {
    Desk3& d = open();
    const std::string saved = "版本已存入工程库";
    std::vector<std::string> shown;
    // Notes what the row would show at each hint signal, so that both the text and the number of
    // notices can be checked.
    QObject::connect(&d, &Desk3::hintChanged, [&] { shown.emplace_back(d.shownHint()); });

    d.save(true, false, false);
    drain();
    EXPECT_EQ(d.shownHint(), saved);
    d.install(withNote(d.session().current().score, 1));
    // The row falls back to the initial hint without anyone setting a new one; the edit alone is
    // enough.
    EXPECT_EQ(d.shownHint(), Desk3::initialHint) << "an edit after the save";

    // The same words for a later version: shown again, and the row is told.
    shown.clear();
    // The list was emptied just before, so the notice caused by the edit does not count. The save
    // has to add exactly one, although its words are those of the first save.
    d.save(true, false, false);
    drain();
    EXPECT_EQ(d.shownHint(), saved);
    EXPECT_EQ(shown, std::vector<std::string>{saved});

    // A replacement stores the current project and opens the new one: the hint is no longer about it.
    d.replaceProject(titled("Next"));
    // The version stored on the way sets its own hint, but the installed project is already
    // another one, so the row must not claim that this one was saved.
    drain();
    ASSERT_EQ(d.session().current().score.title, "Next");
    EXPECT_EQ(d.shownHint(), Desk3::initialHint);

    // A hint that tells of no project state (a refusal) shows as it is, whatever the project does next.
    d.setHint("拒绝");
    d.install(withNote(d.session().current().score, 2));
    // The desk ties only the saved version's hint to the project. This one survives the edit.
    EXPECT_EQ(d.shownHint(), "拒绝");
}

TEST_F(DeskStorageTest, OnlyTheLastOfTwoReplacementsLands) {
    Desk3& d = open();
    const Opus a = titled("A"), b = titled("B");
    d.replaceProject(a);
    // Takes the place of the first before its version is stored. When the first store reports
    // back, A must not be installed.
    d.replaceProject(b);
    drain();
    EXPECT_EQ(d.session().current().score, b);
    // One step in the history, so A was never on the desk, not even for a moment between the two
    // follow-ups.
    EXPECT_EQ(d.session().commands().ledger.past.size(), 1u);
    EXPECT_EQ(vault->versions().size(), 2u);  // both stored the project they found
}

TEST_F(DeskStorageTest, AnEditWhileTheVersionIsStoredKeepsTheProject) {
    Desk3& d = open();
    const Language english(true);
    d.replaceProject(titled("Elsewhere"));
    // The desk still holds the old project here, because the replacement is waiting for its
    // version. The edit is made on that project.
    const Opus edited = withNote(d.session().current().score, 0);
    d.install(edited);
    drain();
    // The version was taken before the edit, so installing the other project now would lose the
    // note. The desk keeps the edited project and asks the user to open the other one again.
    EXPECT_EQ(d.session().current().score, edited);
    EXPECT_EQ(d.hint(), "The project changed. Open it again.");
    EXPECT_EQ(d.replacement(), std::nullopt);
    EXPECT_EQ(vault->versions().size(), 1u);  // the saved version exists
}

TEST_F(DeskStorageTest, PracticeCopies) {
    Desk3& d = open();
    const Opus piece = titled("Etude");
    std::set<std::string> ids;

    for (int round = 0; round < 2; ++round) {
        // The revision is read on every round, since opening the first copy changed the project
        // and made the earlier revision stale.
        d.openPracticeCopy(piece, d.session().controlRevision());
        drain();
        ASSERT_EQ(d.session().current().score.title, "Etude") << d.error();
        // The desk gets a copy with an id of its own, so work on it is not taken for the piece
        // itself. The set below shows that two copies of one piece differ from each other as well.
        EXPECT_NE(d.session().current().score.id, piece.id);
        ids.insert(d.session().current().score.id.text());
    }
    EXPECT_EQ(ids.size(), 2u);

    struct Case {
        const char* name;
        std::optional<Uuid> expected;
        bool english;
        std::string message;
    };
    // A copy may replace the project only if the caller names the revision that is on the desk. No
    // revision at all is refused like a wrong one.
    const Case cases[] = {
        {"stale revision", Uuid::make(), false, "工程已变化，请重新打开「我的作品」。"},
        {"no revision", std::nullopt, true, "Project changed. Reopen My pieces."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Language language(c.english);
        const Opus before = d.session().current().score;
        d.setError("");
        d.openPracticeCopy(titled("Other"), c.expected);
        drain();
        EXPECT_EQ(d.error(), c.message);
        EXPECT_EQ(d.session().current().score, before);
    }
}

TEST_F(DeskStorageTest, AnExerciseDeskWritesNothing) {
    Desk3 d(titled("Exercise"), fakes.services());
    EXPECT_EQ(d.vault(), nullptr);
    d.install(withNote(d.session().current().score, 0));
    EXPECT_TRUE(d.edited());
    // The edit is noted, but without a vault it arms no autosave.
    EXPECT_EQ(fakes.clock->waiting(), 0u);
    // The names give the order of save's three flags. Every mode used in the tests above is
    // refused here, even though the desk is edited.
    for (auto [version, now, leaving] : {std::tuple{false, false, false}, {false, true, false}, {false, false, true},
                                         {true, false, false}})
        EXPECT_FALSE(d.save(version, now, leaving));
    d.updateStorage();
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.versions().empty());
    EXPECT_TRUE(d.storage().empty());

    // Without a vault a replacement is installed at once, as one step tagged `project`.
    d.replaceProject(titled("Next"));
    EXPECT_EQ(d.session().current().score.title, "Next");
    EXPECT_EQ(d.session().commands().undoAction(), StudioAction3::project);
    EXPECT_EQ(d.replacement(), std::nullopt);
}

TEST_F(DeskStorageTest, ADeskGoneBeforeTheFollowUpTakesNothing) {
    Desk3& d = open();
    d.install(withNote(d.session().current().score, 0));
    int calls = 0;
    // The callback counts its calls and touches neither the desk nor d, which refers to nothing
    // once the desk is reset.
    d.save(true, false, false, [&](bool) { ++calls; });
    // The store is finished and its follow-up is waiting for this thread, so the desk goes away
    // exactly between the two.
    vault->io().sync([] {});
    desk.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    // The stored version stays on disk; what gets dropped is the news of it.
    EXPECT_EQ(vault->versions().size(), 1u);
}

TEST_F(DeskStorageTest, LoadingFiles) {
    Desk3& d = open();
    const Opus original = d.session().current().score;
    const Opus other = titled("From a file");
    // The uppercase ending checks that a project file is recognized whatever the case of its
    // extension.
    writeAll(temp.path() / "piece.JSON", other.data3().string());
    // Well-formed JSON whose title is a number, so it gets past the JSON syntax and is refused as
    // a document.
    writeAll(temp.path() / "broken.json", "{\"title\": 1}");
    writeAll(temp.path() / "take.wav", "RIFF");
    {
        // The inner scope closes the new, empty file before it is resized.
        std::ofstream huge(temp.path() / "huge.json", std::ios::binary);
    }
    // One byte above the limit, the smallest size that has to be refused.
    fs::resize_file(temp.path() / "huge.json", Files3::cap + 1);  // sparse: no disk space used

    struct Case {
        const char* name;
        std::string kind;
        std::string file;
        std::optional<std::string> error;  // none: any message
    };
    // A row with a fixed message pins that text; the others accept any message that is not empty.
    // The same huge file is used for a project and for audio, so the limit holds on both routes.
    const Case refused[] = {
        {"over the size limit", "project", "huge.json", "文件过大"},
        {"invalid document", "project", "broken.json", std::nullopt},
        {"missing file", "project", "absent.json", std::nullopt},
        {"audio the loader refuses", "clip", "take.wav", std::nullopt},
        {"audio over the size limit", "zone", "huge.json", "文件过大"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        d.setError("");
        // The kind decides how load() treats the path, so it is set before the call.
        d.kind = c.kind;
        d.load(temp.path() / c.file);
        drain();
        EXPECT_FALSE(d.error().empty());
        if (c.error) {
            EXPECT_EQ(d.error(), *c.error);
        }
        // A refused file leaves the desk untouched: same project, no step in the history, no
        // pending replacement, and no version stored for a change that never came.
        EXPECT_EQ(d.session().current().score, original);
        EXPECT_EQ(d.session().commands().ledger.past.size(), 0u);
        EXPECT_FALSE(d.replacement().has_value());
        EXPECT_TRUE(vault->versions().empty());
    }

    d.setError("");
    d.kind = "project";
    d.load(temp.path() / "piece.JSON");
    drain();
    EXPECT_EQ(d.error(), "");
    EXPECT_EQ(d.session().current().score, other);
    // A project file takes the replacement's route, so the project that was open is stored as a
    // version first.
    EXPECT_EQ(vault->versions().size(), 1u);
}

// Both autosave files unreadable: the user is told to restore a version, and neither file may be lost
// to the autosaves that follow.
TEST_F(DeskStorageTest, UnreadableSessionFilesAreSetAsideNotOverwritten) {
    fs::create_directories(folder);
    const std::string oldCurrent = "{\"version\": 3, \"title\": \"cut off";
    // The byte FF never occurs in valid UTF-8, so the file can be kept only by treating it as raw
    // bytes, not as text.
    const std::string oldPrevious = "not json at all \xFF";
    writeAll(current(), oldCurrent);
    writeAll(previous(), oldPrevious);

    Desk3& d = open();
    EXPECT_EQ(d.error(), unreadable);
    EXPECT_EQ(d.session().current().score.title, "未命名作品");
    // Opening the desk must not touch the files yet; they are moved aside by a later store.
    EXPECT_EQ(readAll(current()), oldCurrent);
    EXPECT_EQ(readAll(previous()), oldPrevious);

    // Two rounds are needed: the first writes a new current.json, the second moves that one to
    // previous.json. After both, each of the old names has been used again, and old content left
    // in place would be gone.
    for (int i = 0; i < 2; ++i) {
        d.install(withNote(d.session().current().score, i));
        fakes.clock->advance(0.55);
        drain();
        EXPECT_FALSE(d.edited()) << d.error();
    }

    // A multiset, because a directory is listed in no fixed order, and two files with the same
    // content must still count as two.
    std::multiset<std::string> aside;
    for (const fs::path& path : filesIn(folder, ".set-aside")) aside.insert(readAll(path));
    EXPECT_EQ(aside, (std::multiset<std::string>{oldCurrent, oldPrevious}));
    for (const fs::path& path : {current(), previous()}) {
        SCOPED_TRACE(path.filename().string());
        // With -e jq exits with 0 only if the title is neither null nor false, so an outside
        // program confirms that both new files are readable JSON.
        const auto jq = quillmar::testing::runTool({"jq", "-e", ".title", path.string()});
        ASSERT_TRUE(jq.started) << jq.err;
        EXPECT_EQ(jq.status, 0) << jq.output();
        EXPECT_NO_THROW(stored(path));
    }
    EXPECT_EQ(stored(current()), d.session().current().score);
    for (const fs::path& path : vault->versions())
        EXPECT_EQ(path.extension(), ".json") << path;
    // The list holds previous.json and neither current.json nor the files set aside, so the user
    // is never offered an unreadable file as a version.
    EXPECT_EQ(vault->versions(), std::vector<fs::path>{previous()});

    // A new desk over the vault now restores the last session.
    desk.reset();
    // Uses the same vault, so it finds the files as the first desk left them. The error from the
    // first start must not come back.
    Desk3 next(vault, fakes.services());
    EXPECT_EQ(next.error(), "");
    EXPECT_EQ(next.hint(), "已恢复上次会话");
}

}  // namespace
}  // namespace quillmar::desk
