/*
 * Checks that practice pieces are kept, listed and read back correctly, and that unsaved lesson
 * work is tracked, using real files in temporary folders. Direct library calls go through the
 * vault's `io().sync`, while `run` does its work there and hands the outcome to the main thread's
 * event loop. The guard is tested apart from the files, as a table of edits and keeps. The last
 * test joins the pieces in calling order: begin the guard, edit the desk, report the edit, assess,
 * keep the piece, then report it kept.
 */
#include <gtest/gtest.h>

#include <QObject>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "core/Failure.h"
#include "core/Files3.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "learning/LessonAttempt3.h"
#include "learning/PracticeLibrary3.h"
#include "platform/defaults/Folders.h"
#include "support/EventLoop.h"

namespace quillmar::learning {
namespace {

namespace fs = std::filesystem;
using document::Opus;
using document::Vault3;

// A library in a temporary folder whose clock moves one second per piece, so the order of names is the
// order of keeping.
struct Library {
    // `folder` is built from this path and `library` from `folder`, so the three must stay in this
    // order.
    platform::TemporaryFolder temporary{"quillmar-practice"};
    fs::path folder = temporary.path() / "PracticePieces";
    int seconds = 0;
    // The clock captures `this`, so a `Library` has to stay where it was made. The first name gets
    // 03.00.00 and the second 03.00.01.
    std::shared_ptr<PracticeLibrary3> library = std::make_shared<PracticeLibrary3>(std::make_shared<Vault3>(
        folder, Vault3::studioByteLimit, [this] { return Vault3::Moment{2027, 1, 1, 3, 0, seconds++}; }));

    // Writes straight to disk without the library, making parent folders as needed, so a test can
    // place files the library would never create itself.
    fs::path write(const fs::path& path, std::string_view text) const {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // These wrappers run the call on the vault's `io` and wait for it. An exception thrown inside
    // comes back to the caller, which the failure tests depend on.
    std::vector<fs::path> list() const { return library->vault().io().sync([&] { return library->list(); }); }
    Opus read(const fs::path& path) const { return library->vault().io().sync([&] { return library->read(path); }); }
    void keep(const Opus& score, const std::string& title) const {
        library->vault().io().sync([&] { library->keep(score, title); });
    }
};

// Returns standard output only, and an empty string if the pipe cannot be opened. The exit status
// is dropped, so a failing command shows up as a mismatch in the text.
std::string shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Wraps the path in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string quoted(const fs::path& path) {
    std::string text = "'";
    for (char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

TEST(PracticeLibrary, LocalIsBesideTheStudioVault) {
    platform::TemporaryFolder data("quillmar-data");
    // `local` is made once per process: this is the first and only test to make it.
    ASSERT_EQ(setenv("XDG_DATA_HOME", data.path().c_str(), 1), 0);
    const auto& local = PracticeLibrary3::local();
    EXPECT_EQ(local->folder(), data.path() / "Quillmar-Studio-3" / "PracticePieces");
    // The limit is 270 MiB: 270 × 1,048,576 = 283,115,520 bytes.
    EXPECT_EQ(local->vault().byteLimit(), 283'115'520);
    EXPECT_EQ(&PracticeLibrary3::local(), &local);
    EXPECT_EQ(practiceLibrary3(), local);
    Library other;
    setPracticeLibrary3(other.library);
    EXPECT_EQ(practiceLibrary3(), other.library);
    // Setting null brings back the local library. It also keeps `other`, whose clock points into
    // this test, from staying installed after the test ends.
    setPracticeLibrary3(nullptr);
    EXPECT_EQ(practiceLibrary3(), local);
}

TEST(PracticeLibrary, NamesAndListsPiecesNewestFirst) {
    Library lib;
    const LessonAttempt3 attempt(Lesson3::place);
    lib.keep(attempt.baseline(), "a/b:c");
    lib.keep(attempt.baseline(), std::string(40, 'x'));
    // Neither file may be listed: `current.json` is left out despite its extension, and
    // `notes.txt` is not JSON. That leaves the two kept pieces.
    lib.write(lib.folder / "current.json", "{}");
    lib.write(lib.folder / "notes.txt", "not a piece");
    const auto pieces = lib.list();
    ASSERT_EQ(pieces.size(), 2u);
    const std::string newest = pieces[0].filename().string(), oldest = pieces[1].filename().string();
    EXPECT_TRUE(newest.starts_with("2027-01-01 03.00.01 · ")) << newest;
    // The 40-letter title is cut to 38, so 38 letters are found between the separators and a run
    // of 39 is not.
    EXPECT_NE(newest.find(" · " + std::string(38, 'x') + " · "), std::string::npos) << newest;
    EXPECT_EQ(newest.find(std::string(39, 'x')), std::string::npos);
    EXPECT_EQ(oldest.substr(0, 19), "2027-01-01 03.00.00");
    // The slash and the colon are each replaced by a full-width dash, so the title cannot create a
    // subfolder.
    EXPECT_NE(oldest.find(" · a－b－c · "), std::string::npos) << oldest;
    EXPECT_EQ(pieces[0].extension(), ".json");
}

TEST(PracticeLibrary, StoredPieceReadsInJq) {
    Library lib;
    const LessonAttempt3 attempt(Lesson3::listen);
    lib.keep(attempt.baseline(), "My practice");
    const auto pieces = lib.list();
    ASSERT_EQ(pieces.size(), 1u);
    const std::string file = quoted(pieces[0]);
    // `jq -r` prints the bare string and ends it with a newline, which is why the expected text
    // has one too.
    EXPECT_EQ(shell("jq -r .title " + file), "My practice\n");
    EXPECT_EQ(shell("jq '.parts | length' " + file), "2\n");
    EXPECT_EQ(shell("jq '[.parts[].notes | length]' -c " + file), "[15,8]\n");
    // `unique` also sorts, so the expected velocities are in ascending order whatever the order of
    // the notes.
    EXPECT_EQ(shell("jq -c '[.parts[0].notes[].velocity] | unique' " + file), "[70,86]\n");
    EXPECT_EQ(shell("jq -c '[.parts[1].notes[].velocity] | unique' " + file), "[75]\n");
    EXPECT_NE(shell("jq -r .id " + file), attempt.baseline().id.text() + "\n") << "a kept copy gets a new id";
}

TEST(PracticeLibrary, ReadsOnlyJsonFilesOfItsOwnFolder) {
    Library lib;
    const LessonAttempt3 attempt(Lesson3::listen);
    lib.keep(attempt.baseline(), "Piece");
    const fs::path piece = lib.list().at(0);
    // The refused files below hold the bytes of a real piece, so they are turned away for their
    // path and not for their content.
    const std::string bytes(Files3::read(piece).view());

    // Each read gives the piece a new id, so two reads of one file differ in id while title and
    // parts stay the same.
    const Opus first = lib.read(piece), second = lib.read(piece);
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.id, attempt.baseline().id);
    EXPECT_EQ(first.title, "Piece");
    EXPECT_EQ(*first.parts, *attempt.baseline().parts);

    platform::TemporaryFolder elsewhere("quillmar-elsewhere");
    const fs::path outside = lib.write(elsewhere.path() / "outside.json", bytes);
    fs::create_symlink(outside, lib.folder / "link.json");
    fs::create_symlink(piece, lib.folder / "inside.json");
    struct Refused {
        const char* name;
        fs::path path;
    };
    // The files are written while this array is built, so they are all in place before `before` is
    // listed. "PracticePiecesX" begins with the folder's own name, so comparing paths as plain
    // text prefixes would wrongly let it in.
    const Refused refused[] = {
        {"capital extension", lib.write(lib.folder / "Piece.JSON", bytes)},
        {"no extension", lib.write(lib.folder / "Piece", bytes)},
        {"a subfolder", lib.write(lib.folder / "sub" / "piece.json", bytes)},
        {"another folder", outside},
        {"a link pointing out", lib.folder / "link.json"},
        {"a sibling folder by name", lib.write(lib.temporary.path() / "PracticePiecesX" / "piece.json", bytes)},
        {"dot-dot out and back to the parent", lib.folder / ".." / "piece.json"},
    };
    const auto before = lib.list();
    for (const Refused& r : refused) {
        try {
            (void)lib.read(r.path);
            ADD_FAILURE() << r.name << " was read";
        } catch (const Failure& failure) {
            // `isInvalid` marks a refused path, which sets it apart from a file that was accepted
            // and then could not be read.
            EXPECT_TRUE(failure.isInvalid()) << r.name << ": " << failure.what();
        }
    }
    EXPECT_NE(lib.read(lib.folder / "inside.json").id, first.id) << "a link within the folder is read";
    // The path leaves `sub` again and ends in the library's folder, so it counts as inside. `sub`
    // exists because of the table above.
    EXPECT_EQ(lib.read(lib.folder / "sub" / ".." / piece.filename()).title, "Piece");
    EXPECT_EQ(lib.list(), before) << "nothing is changed";
    EXPECT_NE(std::find(before.begin(), before.end(), lib.folder / "link.json"), before.end())
        << "a link is listed, and refused when read";
}

TEST(PracticeLibrary, ReadFailuresPassOn) {
    Library lib;
    // The name passes the path rules, so the error comes from the file system when the folder is
    // opened as a file.
    fs::create_directories(lib.folder / "folder.json");
    EXPECT_THROW((void)lib.read(lib.folder / "folder.json"), SystemFailure);
    EXPECT_THROW((void)lib.read(lib.folder / "missing.json"), SystemFailure);

    const fs::path large = lib.folder / "large.json";
    { std::ofstream(large, std::ios::binary) << ' '; }
    // One byte over the limit of 283,115,520. Resizing gives the file its length without writing
    // the content.
    fs::resize_file(large, 283'115'521);
    try {
        (void)lib.read(large);
        ADD_FAILURE() << "a large file was read";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "文件过大");
    }

    // Text that does not parse, an object without the fields of a piece, and an array. Their paths
    // are acceptable, so the failure must not be of the invalid kind, but it still needs a
    // message.
    for (const char* text : {"{not json", "{\"version\":3}", "[]"}) {
        const fs::path bad = lib.write(lib.folder / "bad.json", text);
        try {
            (void)lib.read(bad);
            ADD_FAILURE() << text << " was read";
        } catch (const Failure& failure) {
            EXPECT_FALSE(failure.isInvalid()) << text;
            EXPECT_STRNE(failure.what(), "") << text;
        }
    }
}

TEST(PracticeLibrary, RunHandsResultsToTheMainThread) {
    Library lib;
    const LessonAttempt3 attempt(Lesson3::listen);
    QObject context;
    // Optional, so that a result not yet delivered differs from an empty list.
    std::optional<std::vector<fs::path>> listed;
    bool kept = false;
    lib.library->run([&] { lib.library->keep(attempt.baseline(), "Run"); }, &context,
                     [&](PracticeLibrary3::Outcome<PracticeLibrary3::Done> outcome) {
                         EXPECT_FALSE(outcome.failure);
                         kept = true;
                     });
    // Queued after the keep and expected to see its piece, so the two jobs must run in the order
    // they were given.
    lib.library->run([&] { return lib.library->list(); }, &context,
                     [&](PracticeLibrary3::Outcome<std::vector<fs::path>> outcome) { listed = outcome.value; });
    EXPECT_FALSE(kept) << "nothing comes back before the main thread runs its events";
    ASSERT_TRUE(testing::spin([&] { return kept && listed.has_value(); }));
    EXPECT_EQ(listed->size(), 1u);

    // An exception in the work does not escape from `run`. It arrives in the outcome as a pointer
    // and is rethrown here to look at its type.
    std::exception_ptr failure;
    lib.library->run([&]() -> Opus { return lib.library->read(lib.folder / "x.JSON"); }, &context,
                     [&](PracticeLibrary3::Outcome<Opus> outcome) { failure = outcome.failure; });
    ASSERT_TRUE(testing::spin([&] { return failure != nullptr; }));
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        EXPECT_TRUE(f.isInvalid());
    }

    bool late = false;
    // The receiver is destroyed right after the job is queued, whether or not the work has
    // finished by then.
    auto gone = std::make_unique<QObject>();
    lib.library->run([&] { return lib.library->list(); }, gone.get(),
                     [&](PracticeLibrary3::Outcome<std::vector<fs::path>>) { late = true; });
    gone.reset();
    // The empty job waits for the vault's work to finish; the 50 ms of events after it then give a
    // wrongly delivered result time to arrive. Without both, `late` could be false just because
    // the check came too early.
    lib.library->vault().io().sync([] {});
    testing::spin([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(late) << "a result whose receiver is gone is dropped";
}

TEST(PracticeLibrary, KeepFailuresAddNoFile) {
    Library lib;
    // A plain file stands where a parent folder is needed, so the practice folder cannot be
    // created and the keep has to fail.
    lib.write(lib.temporary.path() / "blocked", "a file where the folder should be");
    PracticeLibrary3 blocked(std::make_shared<Vault3>(lib.temporary.path() / "blocked" / "PracticePieces",
                                                      Vault3::studioByteLimit));
    const LessonAttempt3 attempt(Lesson3::listen);
    EXPECT_THROW(blocked.vault().io().sync([&] { blocked.keep(attempt.baseline(), "x"); }), Failure);

    Opus invalid = attempt.baseline();
    // Without bars the piece is not valid, and the keep must throw before a file appears in the
    // list.
    invalid.bars.set({});
    EXPECT_THROW(lib.keep(invalid, "invalid"), Failure);
    EXPECT_TRUE(lib.list().empty());
}

TEST(PracticeGuard, EdgesAsOneTable) {
    // Two attempts at the same lesson have baselines with different ids, which lets the guard tell
    // their reports apart.
    const LessonAttempt3 a(Lesson3::place), other(Lesson3::place);
    const Opus& b = a.baseline();
    // `x`, `y` and `z` are copies of the baseline that differ only in the first part's volume.
    // Editing the copy's parts leaves `b` as it was.
    const Opus x = [&] {
        Opus p = b;
        p.parts.edit().at(0).volume = 0.5;
        return p;
    }();
    const Opus y = [&] {
        Opus p = b;
        p.parts.edit().at(0).volume = 0.4;
        return p;
    }();
    const Opus z = [&] {
        Opus p = b;
        p.parts.edit().at(0).volume = 0.3;
        return p;
    }();
    enum class Op { begin, beginNone, edit, kept, editOther, keptOther };
    struct Step {
        Op op;
        const Opus* project;
        std::optional<Opus> changed;  // after the step
        std::optional<Opus> saved;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In "kept then edited", work equal to the last kept piece counts as unchanged, so returning
    // to `x` clears `changed`. The last step keeps `z` while the desk is at `y`: `saved` becomes
    // `z`, but `y` stays unsaved. Reports carrying another attempt's baseline change nothing, and
    // a new `begin` drops both values.
    const std::vector<Case> cases{
        {"nothing followed", {{Op::beginNone, nullptr, {}, {}}, {Op::edit, &x, {}, {}}, {Op::kept, &x, {}, {}}}},
        {"an edit", {{Op::begin, &b, {}, {}}, {Op::edit, &x, x, {}}}},
        {"back to the start", {{Op::begin, &b, {}, {}}, {Op::edit, &x, x, {}}, {Op::edit, &b, {}, {}}}},
        {"kept then edited",
         {{Op::begin, &b, {}, {}},
          {Op::edit, &x, x, {}},
          {Op::kept, &x, {}, x},
          {Op::edit, &y, y, x},
          {Op::edit, &x, {}, x},
          {Op::edit, &y, y, x},
          {Op::kept, &z, y, z}}},
        {"another attempt's reports",
         {{Op::begin, &b, {}, {}}, {Op::editOther, &x, {}, {}}, {Op::edit, &x, x, {}}, {Op::keptOther, &x, x, {}}}},
        {"a new attempt forgets",
         {{Op::begin, &b, {}, {}},
          {Op::kept, &x, {}, x},
          {Op::edit, &y, y, x},
          {Op::begin, &b, {}, {}},
          {Op::edit, &x, x, {}}}},
    };
    for (const Case& c : cases) {
        // Each case starts with a fresh guard, and the step number in the messages counts from 0.
        PracticeGuard3 guard;
        int step = 0;
        for (const Step& s : c.steps) {
            switch (s.op) {
            case Op::begin: guard.begin(*s.project); break;
            case Op::beginNone: guard.begin(std::nullopt); break;
            case Op::edit: guard.edit(*s.project, b); break;
            case Op::kept: guard.kept(*s.project, b); break;
            case Op::editOther: guard.edit(*s.project, other.baseline()); break;
            case Op::keptOther: guard.kept(*s.project, other.baseline()); break;
            }
            EXPECT_EQ(guard.changed(), s.changed) << c.name << " step " << step;
            EXPECT_EQ(guard.hasChanged(), s.changed.has_value()) << c.name << " step " << step;
            EXPECT_EQ(guard.saved, s.saved) << c.name << " step " << step;
            ++step;
        }
    }
    PracticeGuard3 guard;
    guard.begin(b);
    EXPECT_EQ(guard.attemptID, b.id);
    guard.begin(std::nullopt);
    EXPECT_FALSE(guard.attemptID);
}

// The learning centre and the lesson runner, in their order: open a lesson, work on its desk, complete
// it, keep the work, go back to the list.
TEST(LessonCallingOrder, AttemptDesksAssessmentGuardProgressAndKeep) {
    Library lib;
    // Two lessons are already done, so `tone` is next. Completing `place` out of turn is still
    // stored, after the other two.
    LearningProgress3 progress("listen,select");
    ASSERT_EQ(progress.next(), Lesson3::tone);
    PracticeGuard3 guard;

    const LessonAttempt3 attempt(Lesson3::place);
    guard.begin(attempt.baseline());
    desk::testing::FakeDeskServices3 fakes;
    const auto d = attempt.desk("", fakes.services());
    const auto before = attempt.desk("", fakes.services());
    LessonAttempt3::Assessment assessment;
    EXPECT_FALSE(assessment.update(attempt, *d));

    attempt.addAnswer(62, *d);
    guard.edit(d->session().current().score, attempt.baseline());
    EXPECT_TRUE(guard.hasChanged());
    EXPECT_EQ(before->session().current().score, attempt.baseline()) << "the original desk is its own";
    ASSERT_TRUE(assessment.update(attempt, *d));
    progress.completed.insert(attempt.lesson());
    EXPECT_EQ(progress.storage(), "listen,select,place");

    // A copy, so that the piece written and the piece reported as kept are the same one, and it is
    // still at hand after the undo below.
    const Opus work = d->session().current().score;
    lib.keep(work, rawValue(attempt.lesson()).data());
    guard.kept(work, attempt.baseline());
    EXPECT_FALSE(guard.hasChanged());
    EXPECT_EQ(lib.list().size(), 1u);

    // Undoing returns the desk to the baseline, which the guard counts as unchanged although the
    // saved piece differs. The assessment no longer passes, but `earned` stays set.
    d->history(false);
    guard.edit(d->session().current().score, attempt.baseline());
    EXPECT_FALSE(guard.hasChanged()) << "back at the start";
    EXPECT_FALSE(assessment.update(attempt, *d));
    EXPECT_TRUE(assessment.earned);

    // Once no attempt is followed, a late edit report from the old desk must not mark anything as
    // unsaved.
    guard.begin(std::nullopt);
    guard.edit(work, attempt.baseline());
    EXPECT_FALSE(guard.hasChanged());
    const LessonAttempt3 retry(Lesson3::place);
    EXPECT_NE(retry.baseline().id, attempt.baseline().id) << "a retry is a new piece";
}

}  // namespace
}  // namespace quillmar::learning
