/*
 * Exercises the editable playback profile of one application together with the JSON file it shares
 * with others. An accepted edit is checked, written to disk, recorded for undo and passed to
 * onChange, while a refused one leaves the profile alone and sets a problem with a message in the
 * current language. During a drag the edits stay in memory and are heard at once; the write and
 * the single undo step come when the drag ends, and a failed write rolls back to the origin. The
 * fixture looks at the result from three sides: the rack, the callbacks it collected, and a fresh
 * read of the file.
 */
#include "appaudio/PlaybackRack3.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Profiles.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "frame/StudioLanguage.h"
#include "support/Tools.h"

namespace quillmar::appaudio {
namespace {

using Insert = PlaybackProfile3::Insert;
using Problem = PlaybackRack3::Problem;
using test::fileText;
using test::ProfileText;
using testing::mustRun;
using testing::readAll;
using testing::TempFolder;
using testing::writeAll;

// What happened to the profiles file in a folder: how often it was opened (each read and each write
// opens it or its temporary file) and how often a new file was renamed over it.
class FileWatch {
public:
    // The watch sits on the folder because a save renames a new file into place; a watch on the
    // file itself would stay with the old inode. The folder must exist before it can be watched.
    // Counting starts here, so opens made earlier, such as a rack's load, do not show up.
    explicit FileWatch(const std::filesystem::path& folder, std::string name = "Playback.json")
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
        std::filesystem::create_directories(folder);
        if (fd_ < 0 || inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_MOVED_TO) < 0) ADD_FAILURE() << "inotify";
    }
    ~FileWatch() { ::close(fd_); }

    struct Counts {
        int opens = 0;
        int replacements = 0;
    };
    // The events since the last call.
    Counts take() {
        Counts counts;
        // Events are read in place through a pointer cast, so the buffer needs the alignment of
        // inotify_event.
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            // The descriptor does not block: once the queue is drained, read returns -1 and the
            // loop ends, so a quiet folder yields two zeros at once.
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len ? std::string(event->name) : std::string();
                // Events count for the watched name alone. Opening a temporary file under another
                // name adds nothing, while renaming it onto this name is a replacement.
                if (name == name_ && (event->mask & IN_OPEN)) ++counts.opens;
                if (name == name_ && (event->mask & IN_MOVED_TO)) ++counts.replacements;
                // Records vary in length, and len includes the padding after the name.
                // "Playback.json" takes 14 bytes with its terminator, padded to 16, so the next
                // event begins 32 bytes further on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return counts;
    }

private:
    int fd_;
    std::string name_;
};

// A rename over the file gives it a new inode, so a changed number means replaced and an equal one
// means left in place. 0 stands for a file that cannot be examined.
ino_t inode(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

constexpr const char* app = "org.example.Player";

// Gives each test its own folder and file path. heard collects the profiles passed to onChange in
// order, from all racks a test opens, so tests clear it before counting.
struct Rack : ::testing::Test {
    TempFolder folder;
    std::filesystem::path dir = folder.path() / "Velun Audio";
    std::filesystem::path file = dir / "Playback.json";
    std::vector<PlaybackProfile3> heard;

    void SetUp() override {
        std::filesystem::create_directories(dir);
        // The language is process-wide state that tests switch, so it is set back to Chinese
        // before each of them.
        Lang::setEnglish(false);
    }

    std::unique_ptr<PlaybackRack3> open(const std::string& id = app) {
        auto rack = std::make_unique<PlaybackRack3>(id, file);
        // The callback is attached after construction, so heard holds changes and not the initial
        // load. It captures the fixture, which outlives the racks since they are locals of the
        // tests.
        rack->onChange = [this](const PlaybackProfile3& p) { heard.push_back(p); };
        return rack;
    }

    // Goes back to disk on every call, which lets a test tell what was saved from what the rack
    // merely holds in memory.
    PlaybackProfiles3 stored() const { return PlaybackProfiles3::read(file); }
    // No entry and an entry with default values are different answers here. The tests for reset
    // depend on that, because a profile back at its defaults is taken out of the file.
    std::optional<PlaybackProfile3> storedFor(const std::string& id) const {
        const auto all = stored();
        const auto found = all.profiles.find(id);
        if (found == all.profiles.end()) return std::nullopt;
        return found->second;
    }
};

// Returns a change to hand to edit; the gain is captured by value, so the closure can be kept and
// run later, as the table of invalid cases does.
auto setGain(double g) {
    return [g](PlaybackProfile3& p) { p.gain = g; };
}

TEST_F(Rack, StartsFromTheFileOrTheDefaults) {
    ProfileText other;
    other.gain = "0.25";
    other.inserts = R"(["compressor"])";
    writeAll(file, fileText({{app, other.text()}, {"vlc", ProfileText{}.text()}}));
    const auto rack = open();
    EXPECT_EQ(rack->bundleID(), app);
    EXPECT_EQ(rack->url(), file);
    EXPECT_EQ(rack->profile().gain, 0.25);
    EXPECT_EQ(rack->profile().inserts, std::vector<Insert>{Insert::compressor});
    EXPECT_EQ(rack->problem(), std::nullopt);
    EXPECT_EQ(rack->error(), "");
    EXPECT_FALSE(rack->outputLocked());
    EXPECT_FALSE(rack->transitioning());

    const auto absent = open("org.example.Other");
    // An application without an entry starts from the defaults, and that is a normal state with no
    // problem to report.
    EXPECT_EQ(absent->profile(), PlaybackProfile3{});
    EXPECT_EQ(absent->problem(), std::nullopt);

    std::filesystem::remove(file);
    EXPECT_EQ(open()->problem(), std::nullopt) << "no file is no problem";
}

// A slash, an empty part between dots and an empty string each make the identifier unusable. The
// problem is there from construction and stays through edits and resets, and the file is not even
// opened for reading.
TEST_F(Rack, AnInvalidIdentifierRefusesEveryEditBeforeTheFileIsTouched) {
    for (const std::string id : {"a/b", "org..example", ""}) {
        const auto rack = open(id);
        EXPECT_EQ(rack->problem(), Problem::invalid) << id;
        FileWatch watch(dir);
        rack->edit(setGain(0.5));
        rack->reset();
        rack->edit([](PlaybackProfile3& p) { p.muted = true; });
        EXPECT_EQ(rack->problem(), Problem::invalid);
        EXPECT_EQ(rack->profile(), PlaybackProfile3{});
        EXPECT_EQ(watch.take().opens, 0) << id;
        EXPECT_TRUE(heard.empty());
        EXPECT_TRUE(rack->commands().ledger.past.empty());
    }
}

TEST_F(Rack, AnUnderscoredIdIsEditedStoredAndReadBack) {
    const auto rack = open("org.example.My_Player");
    EXPECT_EQ(rack->problem(), std::nullopt);
    rack->edit(setGain(0.3));
    EXPECT_EQ(rack->problem(), std::nullopt);
    ASSERT_TRUE(storedFor("org.example.My_Player"));
    EXPECT_EQ(storedFor("org.example.My_Player")->gain, 0.3);
    EXPECT_EQ(open("org.example.My_Player")->profile().gain, 0.3);
}

TEST_F(Rack, AnAcceptedEditWritesRecordsAndNotifies) {
    writeAll(file, fileText({{"vlc", ProfileText{}.text()}}));
    const auto rack = open();
    QSignalSpy profileSpy(rack.get(), &PlaybackRack3::profileChanged);
    QSignalSpy changedSpy(rack.get(), &PlaybackRack3::changed);
    QSignalSpy problemSpy(rack.get(), &PlaybackRack3::problemChanged);
    FileWatch watch(dir);
    // One closure is one edit, however many fields it sets: the insert and the gain of 4.5 dB
    // share a single write, a single callback and a single undo step.
    rack->edit([](PlaybackProfile3& p) {
        p.inserts.push_back(Insert::eq);
        p.eq.lowDB = 4.5;
    });
    const auto counts = watch.take();
    EXPECT_EQ(counts.replacements, 1);
    EXPECT_EQ(counts.opens, 1) << "one read; the write goes to a new file renamed over it";
    EXPECT_EQ(rack->profile().eq.lowDB, 4.5);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], rack->profile());
    EXPECT_EQ(storedFor(app), rack->profile());
    EXPECT_EQ(profileSpy.count(), 1);
    // The rack had no problem beforehand, yet the signal still comes once, so it follows the
    // successful write and not a change of value.
    EXPECT_EQ(problemSpy.count(), 1) << "a successful write clears the problem";
    EXPECT_GE(changedSpy.count(), 2);
    ASSERT_EQ(rack->commands().ledger.past.size(), 1u);
    // The ledger keeps the state from before the edit, which is what undo has to bring back.
    EXPECT_EQ(rack->commands().ledger.past[0].state, PlaybackProfile3{});
    EXPECT_EQ(rack->commands().ledger.past[0].label, "Playback");
}

TEST_F(Rack, AnEqualEditTouchesNothing) {
    const auto rack = open();
    rack->setOutputLocked(true);
    // This refusal sets up the rest of the test: it leaves a problem that an equal edit must not
    // clear, and the output stays empty, so setting it to "" further down is no change.
    rack->edit([](PlaybackProfile3& p) { p.outputUID = "alsa_output.usb"; });
    ASSERT_EQ(rack->problem(), Problem::locked);
    QSignalSpy changedSpy(rack.get(), &PlaybackRack3::changed);
    FileWatch watch(dir);
    rack->edit(setGain(1.0));
    // The sum is exactly 1.0, the gain the profile already has. Equality is judged on the
    // resulting values and not on whether the closure assigned something.
    rack->edit([](PlaybackProfile3& p) { p.gain = -0.0 + 1.0; });
    rack->edit([](PlaybackProfile3& p) { p.outputUID = ""; });
    EXPECT_EQ(watch.take().opens, 0);
    EXPECT_EQ(rack->problem(), Problem::locked) << "the earlier problem stays";
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(rack->commands().ledger.past.empty());
    EXPECT_EQ(changedSpy.count(), 0);
}

// The flag blocks edits, resets, drags and history steps without setting a problem or sending a
// signal. Nothing is thrown away meanwhile: the one recorded step is still there, and undo works
// again once the flag is cleared.
TEST_F(Rack, WhileTransitioningEditsDragsAndStepsDoNothing) {
    const auto rack = open();
    rack->edit(setGain(0.5));
    rack->setTransitioning(true);
    FileWatch watch(dir);
    QSignalSpy changedSpy(rack.get(), &PlaybackRack3::changed);
    rack->edit(setGain(0.2));
    rack->drag(true);
    EXPECT_FALSE(rack->dragOrigin());
    EXPECT_FALSE(rack->canStep(false));
    rack->history(false);
    rack->reset();
    EXPECT_EQ(rack->profile().gain, 0.5);
    EXPECT_EQ(watch.take().opens, 0);
    EXPECT_EQ(changedSpy.count(), 0);
    EXPECT_EQ(rack->commands().ledger.past.size(), 1u);
    rack->setTransitioning(false);
    EXPECT_TRUE(rack->canStep(false));
}

TEST_F(Rack, ALockedOutputRefusesOnlyOutputChanges) {
    const auto rack = open();
    rack->edit([](PlaybackProfile3& p) { p.outputUID = "alsa_output.pci"; });
    rack->setOutputLocked(true);
    rack->edit([](PlaybackProfile3& p) { p.outputUID = "alsa_output.usb"; });
    EXPECT_EQ(rack->problem(), Problem::locked);
    Lang::setEnglish(true);
    // The message is put together when asked for, so the same stored problem reads in whichever
    // language is set at that moment.
    EXPECT_EQ(rack->error(), "Stop playback routing to change the output.");
    Lang::setEnglish(false);
    EXPECT_EQ(rack->error(), "请先停止播放路由。");
    EXPECT_EQ(rack->profile().outputUID, "alsa_output.pci");
    // The lock is still on, but this edit leaves the output alone, so it is saved and clears the
    // earlier problem.
    rack->edit(setGain(0.5));
    EXPECT_EQ(rack->problem(), std::nullopt);
    EXPECT_EQ(rack->profile().gain, 0.5);
    EXPECT_EQ(storedFor(app)->outputUID, "alsa_output.pci");
    // The same output written another way is no change of output.
    rack->edit([](PlaybackProfile3& p) {
        p.outputUID = "alsa_output.pci";
        p.muted = true;
    });
    EXPECT_EQ(rack->problem(), std::nullopt);
}

TEST_F(Rack, InvalidControlsAreRefused) {
    const auto rack = open();
    rack->edit(setGain(0.8));
    const std::string before = readAll(file);
    heard.clear();
    struct Case {
        const char* what;
        PlaybackRack3::Change change;
    };
    // The table covers a number out of range, a repeated insert, a control character in the output
    // name and a NaN. The NaN also has to get past the test for equal edits, which it does because
    // it compares unequal to everything. After each case the gain is still 0.8.
    for (const Case& c : {Case{"gain 1.5", setGain(1.5)},
                          Case{"eq twice", [](PlaybackProfile3& p) { p.inserts = {Insert::eq, Insert::eq}; }},
                          Case{"a tab in the output", [](PlaybackProfile3& p) { p.outputUID = "a\tb"; }},
                          Case{"NaN threshold", [](PlaybackProfile3& p) { p.compressor.thresholdDB = std::nan(""); }}}) {
        rack->edit(c.change);
        EXPECT_EQ(rack->problem(), Problem::invalid) << c.what;
        EXPECT_EQ(rack->profile().gain, 0.8) << c.what;
    }
    Lang::setEnglish(true);
    EXPECT_EQ(rack->error(), "Invalid app identifier or controls.");
    EXPECT_EQ(readAll(file), before);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(rack->commands().ledger.past.size(), 1u);
}

// Before writing, the rack compares its entry in the file with what it last knew. It saved 0.5 and
// now finds 0.75, so it refuses, keeps 0.5 in memory and leaves the other writer's text as it is.
// It does not adopt the new value by itself; a newly opened rack does.
TEST_F(Rack, AnotherWritersChangeIsNeverOverwritten) {
    const auto rack = open();
    rack->edit(setGain(0.5));
    ProfileText theirs;
    theirs.gain = "0.75";
    ProfileText neighbour;
    neighbour.muted = "true";
    writeAll(file, fileText({{app, theirs.text()}, {"vlc", neighbour.text()}}));
    const std::string before = readAll(file);
    rack->edit(setGain(0.6));
    EXPECT_EQ(rack->problem(), Problem::changed);
    Lang::setEnglish(true);
    EXPECT_EQ(rack->error(), "Settings changed. Reopen Audio routing.");
    Lang::setEnglish(false);
    EXPECT_EQ(rack->error(), "设置已更改。请重新打开音频路由。");
    EXPECT_EQ(rack->profile().gain, 0.5);
    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(open()->profile().gain, 0.75) << "a rack made afterwards loads the other writer's profile";
}

TEST_F(Rack, AnUnreadableFileIsNeverReplaced) {
    // The bad contents include JSON cut off midway, an empty file, and blanks running one byte
    // past 262,144, which is 256 KiB.
    for (const std::string& bad : {std::string("{\"version\":1,\"profiles\":"), std::string(), fileText({}, "2"),
                                   std::string(262'145, ' ')}) {
        writeAll(file, bad);
        const std::string hash = Files3::hash(readAll(file));
        const auto rack = open();
        EXPECT_EQ(rack->problem(), Problem::read);
        EXPECT_EQ(rack->profile(), PlaybackProfile3{});
        Lang::setEnglish(true);
        EXPECT_EQ(rack->error(), "Couldn\u2019t read app settings. The file was preserved.");
        Lang::setEnglish(false);
        EXPECT_EQ(rack->error(), "无法读取应用设置，原文件已保留。");
        rack->edit(setGain(0.5));
        // The problem moves from read to save, because the edit tried to store something and could
        // not; the profile stays at the defaults.
        EXPECT_EQ(rack->problem(), Problem::save);
        EXPECT_EQ(rack->error(), "无法保存设置，已恢复上次设置。");
        Lang::setEnglish(true);
        EXPECT_EQ(rack->error(), "Couldn\u2019t save. Restored the previous settings.");
        Lang::setEnglish(false);
        // A drag does not touch the file at first, so the gain of 0.4 is accepted and heard. The
        // failure shows when the drag ends. The reset after it finds the defaults already in place
        // and adds no further callback.
        rack->drag(true);
        rack->edit(setGain(0.4));
        rack->drag(false);
        rack->reset();
        EXPECT_EQ(rack->profile(), PlaybackProfile3{});
        EXPECT_EQ(Files3::hash(readAll(file)), hash);
        EXPECT_TRUE(heard.size() == 2 && heard.back() == PlaybackProfile3{})
            << "the drag's change, then the roll-back to the origin";
        // All four rounds share the fixture's list, so it is emptied for the count of the next
        // one.
        heard.clear();
    }

    // A folder at the path: refused at once, left alone.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    const auto rack = open();
    EXPECT_EQ(rack->problem(), Problem::read);
    rack->edit(setGain(0.5));
    EXPECT_EQ(rack->problem(), Problem::save);
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// A gain of 1.5 makes this one entry invalid while the file around it is sound. The rack that owns
// the entry reports read and stays at read after an edit, whereas a file that is broken as a whole
// turns to save.
TEST_F(Rack, AnEntryThatDoesNotReadHoldsBackOnlyItsOwnRack) {
    ProfileText loud;
    loud.gain = "1.5";
    // The entry exactly as it was written, to be searched for after a neighbour's save: it must
    // survive as text and not be dropped or corrected.
    const std::string kept = std::string("\"") + app + "\":" + loud.text();
    writeAll(file, fileText({{app, loud.text()}, {"vlc", ProfileText{}.text()}}));
    const std::string before = readAll(file);

    // Its own rack says so and never writes over it.
    const auto own = open();
    EXPECT_EQ(own->problem(), Problem::read);
    own->edit(setGain(0.5));
    EXPECT_EQ(own->problem(), Problem::read);
    EXPECT_EQ(readAll(file), before);

    // Another application's rack saves, and the entry stays as it stands.
    const auto other = open("mpv");
    EXPECT_FALSE(other->problem());
    other->edit(setGain(0.5));
    EXPECT_FALSE(other->problem());
    ASSERT_TRUE(storedFor("mpv"));
    EXPECT_EQ(storedFor("mpv")->gain, 0.5);
    EXPECT_NE(readAll(file).find(kept), std::string::npos) << readAll(file);
}

// A save has to carry along fields this code has no member for, both beside the known ones and
// nested inside them, and both for a foreign entry and for the one being edited.
TEST_F(Rack, FieldsOfANewerBuildSurviveEveryRacksSave) {
    // A newer build's knob at the top of a profile and inside its equaliser.
    ProfileText newer;
    newer.gain = "0.8";
    newer.eq = R"({"lowDB":1,"midDB":0,"highDB":0,"bypassed":false,"tiltDB":-2.5})";
    const std::string text = newer.text();
    // Cutting the closing brace off the profile text and adding the extra field with a new brace
    // puts the unknown field at the top level of the profile.
    writeAll(file, fileText({{app, text.substr(0, text.size() - 1) + R"(,"futureKnob":{"on":true}})"},
                             {"vlc", ProfileText{}.text()}}));
    // Reads the file with jq instead of the profile reader, since the reader's result has no
    // member in which an unknown field could be seen. The gain is included to show which edits
    // reached the entry.
    const auto knobs = [&] {
        return mustRun({"jq", "-c", "[.profiles[\"" + std::string(app) + "\"] | .futureKnob, .eq.tiltDB, .gain]",
                        file.string()});
    };

    // Another application's fader moves, then this one's: the knob stays with the profile.
    const auto other = open("vlc");
    other->edit(setGain(0.5));
    EXPECT_FALSE(other->problem());
    EXPECT_EQ(knobs(), "[{\"on\":true},-2.5,0.8]\n");
    const auto own = open();
    EXPECT_FALSE(own->problem());
    own->edit(setGain(0.25));
    EXPECT_FALSE(own->problem());
    EXPECT_EQ(knobs(), "[{\"on\":true},-2.5,0.25]\n");
    EXPECT_EQ(storedFor(app)->gain, 0.25);
}

TEST_F(Rack, BackToTheDefaultsRemovesOnlyThisEntry) {
    ProfileText neighbour;
    neighbour.gain = "0.1";
    writeAll(file, fileText({{"vlc", neighbour.text()}, {"mpv", neighbour.text()}}));
    const auto rack = open();
    rack->edit(setGain(0.5));
    EXPECT_EQ(mustRun({"jq", "-c", ".profiles | keys", file.string()}), "[\"mpv\",\"org.example.Player\",\"vlc\"]\n");
    // 1.0 is the default gain, so the profile is back at its defaults and its key disappears. The
    // neighbours keep their entries, and the same happens on reset.
    rack->edit(setGain(1.0));
    EXPECT_EQ(mustRun({"jq", "-c", ".profiles | keys", file.string()}), "[\"mpv\",\"vlc\"]\n");
    rack->edit([](PlaybackProfile3& p) { p.inserts = {Insert::eq}; });
    rack->reset();
    EXPECT_EQ(rack->profile(), PlaybackProfile3{});
    EXPECT_EQ(mustRun({"jq", "-c", "[.version, (.profiles | keys), .profiles.vlc.gain]", file.string()}),
              "[1,[\"mpv\",\"vlc\"],0.1]\n");
}

TEST_F(Rack, UndoAndRedoWriteThroughAndKeepFortySteps) {
    const auto rack = open();
    // The 41 edits record the states before them: 1.0, then 0.01 up to 0.40. That is one more than
    // the limit of 40, so the starting 1.0 drops out and 0.01 becomes the oldest state that undo
    // can reach.
    for (int i = 1; i <= 41; ++i) rack->edit(setGain(i / 100.0));
    EXPECT_EQ(rack->commands().ledger.past.size(), 40u);
    EXPECT_EQ(rack->commands().ledger.past.front().state.gain, 0.01) << "the oldest step went";
    EXPECT_FALSE(rack->canStep(true));
    heard.clear();
    rack->history(false);
    EXPECT_EQ(rack->profile().gain, 0.40);
    // A step goes through the file like an edit does: it is written and heard, not just applied in
    // memory.
    EXPECT_EQ(storedFor(app)->gain, 0.40);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].gain, 0.40);
    EXPECT_TRUE(rack->canStep(true));
    rack->history(true);
    EXPECT_EQ(rack->profile().gain, 0.41);
    EXPECT_EQ(storedFor(app)->gain, 0.41);
    // Forty steps use up the whole past, from 0.41 down to 0.01, and move as many entries to the
    // redo side. One more step after that changes nothing.
    for (int i = 0; i < 40; ++i) rack->history(false);
    EXPECT_EQ(rack->profile().gain, 0.01);
    EXPECT_FALSE(rack->canStep(false));
    rack->history(false);
    EXPECT_EQ(rack->profile().gain, 0.01);
    EXPECT_EQ(rack->commands().ledger.future.size(), 40u);
    EXPECT_EQ(rack->commands().ledger.future.back().label, "Playback");
    rack->edit(setGain(0.9));
    EXPECT_TRUE(rack->commands().ledger.future.empty()) << "an edit after an undo empties redo";
    EXPECT_FALSE(rack->canStep(true));

    // A refused step changes neither the profile nor the history.
    writeAll(file, "not json");
    // The step is taken back when its write fails, so the entry is still in the past and can be
    // tried again.
    rack->history(false);
    EXPECT_EQ(rack->problem(), Problem::save);
    EXPECT_EQ(rack->profile().gain, 0.9);
    EXPECT_EQ(rack->commands().ledger.past.size(), 1u);
}

TEST_F(Rack, ADragIsOneStepAndOneWrite) {
    const auto rack = open();
    rack->edit(setGain(0.9));
    const ino_t before = inode(file);
    QSignalSpy changedSpy(rack.get(), &PlaybackRack3::changed);
    FileWatch watch(dir);
    // Opening the drag remembers the profile as its origin. That is the state recorded for undo,
    // and the one returned to if the final write fails.
    rack->drag(true);
    EXPECT_EQ(changedSpy.count(), 1) << "a drag start is announced";
    EXPECT_FALSE(rack->canStep(false)) << "no undo during a drag";
    heard.clear();
    // The values are multiples of 1/64, which a double holds exactly, so the later comparisons can
    // be exact. The last one is 1 - 30/64 = 0.53125.
    for (int i = 1; i <= 30; ++i) rack->edit(setGain(1 - i / 64.0));
    EXPECT_EQ(watch.take().opens, 0) << "a drag touches only memory";
    EXPECT_EQ(inode(file), before);
    EXPECT_EQ(storedFor(app)->gain, 0.9);
    EXPECT_EQ(heard.size(), 30u) << "the route hears every step of the drag";
    const int announced = changedSpy.count();
    rack->drag(false);
    EXPECT_GT(changedSpy.count(), announced) << "a drag end is announced";
    EXPECT_EQ(watch.take().replacements, 1);
    EXPECT_NE(inode(file), before);
    EXPECT_EQ(storedFor(app)->gain, 1 - 30 / 64.0);
    // One step from the edit to 0.9 and one for the whole drag, although 30 changes were heard.
    EXPECT_EQ(rack->commands().ledger.past.size(), 2u);
    rack->history(false);
    EXPECT_EQ(rack->profile().gain, 0.9) << "undo returns to the gain before the drag";
    rack->history(true);
    EXPECT_EQ(rack->profile().gain, 1 - 30 / 64.0);

    // A drag that ends where it started leaves neither a step nor a write.
    watch.take();
    rack->drag(true);
    rack->edit(setGain(0.3));
    // Only the end of the drag is compared with its origin: the detour through 0.3 was heard but
    // leaves no trace in the file or the history.
    rack->edit(setGain(1 - 30 / 64.0));
    rack->drag(false);
    EXPECT_EQ(watch.take().opens, 0);
    EXPECT_EQ(rack->commands().ledger.past.size(), 2u);

    // Opening twice and closing once ends the drag; closing again does nothing.
    rack->drag(true);
    rack->drag(true);
    rack->edit(setGain(0.5));
    rack->drag(false);
    EXPECT_FALSE(rack->dragOrigin());
    EXPECT_EQ(storedFor(app)->gain, 0.5);
    EXPECT_EQ(rack->commands().ledger.past.size(), 3u);
    const int count = changedSpy.count();
    rack->drag(false);
    EXPECT_EQ(changedSpy.count(), count);
    EXPECT_TRUE(rack->canStep(false));
}

// While dragging, memory runs ahead of the file, so a failed final write has to undo what
// listeners already heard. They get one more callback with the origin, 0.9. The open step and the
// depth are cleared too, otherwise the next drag would start inside the old one.
TEST_F(Rack, ADragWhoseEndWriteFailsGoesBackToItsOrigin) {
    const auto rack = open();
    rack->edit(setGain(0.9));
    rack->drag(true);
    rack->edit(setGain(0.5));
    rack->edit(setGain(0.2));
    writeAll(file, "{\"version\":1");  // corrupted mid-drag
    heard.clear();
    rack->drag(false);
    EXPECT_EQ(rack->problem(), Problem::save);
    EXPECT_EQ(rack->profile().gain, 0.9);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].gain, 0.9);
    EXPECT_EQ(rack->commands().ledger.past.size(), 1u) << "the failed drag leaves no step";
    EXPECT_FALSE(rack->commands().pending);
    EXPECT_EQ(rack->commands().depth, 0);
    EXPECT_EQ(readAll(file), "{\"version\":1");

    // Another writer meanwhile: the same roll-back, with the other message.
    std::filesystem::remove(file);
    // Opened with no file present, this rack holds the defaults and expects no entry. An entry
    // that turns up during the drag therefore counts as another writer's change, and the roll-back
    // goes to gain 1.0.
    const auto fresh = open();
    fresh->drag(true);
    fresh->edit(setGain(0.4));
    ProfileText theirs;
    theirs.gain = "0.7";
    writeAll(file, fileText({{app, theirs.text()}}));
    fresh->drag(false);
    EXPECT_EQ(fresh->problem(), Problem::changed);
    EXPECT_EQ(fresh->profile().gain, 1.0);
    EXPECT_TRUE(fresh->commands().ledger.past.empty());
}

// The history runs from the empty output over pci to usb, with the effects added last. Under the
// lock a step is allowed as long as the state it leads to has the same output: the first undo
// stays on usb, the second would go to pci and is refused.
TEST_F(Rack, ARunningRouteKeepsItsOutput) {
    const auto rack = open();
    rack->edit([](PlaybackProfile3& p) { p.outputUID = "alsa_output.pci"; });
    rack->edit([](PlaybackProfile3& p) {
        p.outputUID = "alsa_output.usb";
        p.gain = 0.5;
        p.muted = true;
    });
    rack->edit([](PlaybackProfile3& p) {
        p.inserts = {Insert::compressor};
        p.compressor.ratio = 6;
        p.bypassed = true;
    });
    rack->setOutputLocked(true);
    EXPECT_TRUE(rack->canStep(false)) << "undoing the effects keeps the output";
    rack->history(false);
    EXPECT_FALSE(rack->canStep(false)) << "the next undo would change the output";
    rack->history(false);
    EXPECT_EQ(rack->profile().outputUID, "alsa_output.usb");

    rack->edit([](PlaybackProfile3& p) { p.inserts = {Insert::eq}; p.eq.midDB = 3; });
    // With the output locked, reset clears the inserts and the equaliser values but keeps output,
    // gain and mute, so a running route goes on as it was.
    rack->reset();
    PlaybackProfile3 expected;
    expected.outputUID = "alsa_output.usb";
    expected.gain = 0.5;
    expected.muted = true;
    EXPECT_EQ(rack->profile(), expected);
    EXPECT_EQ(storedFor(app), expected) << "a locked reset keeps the entry";

    rack->setOutputLocked(false);
    // Without the lock the same call goes all the way to the defaults, and the entry leaves the
    // file.
    rack->reset();
    EXPECT_EQ(rack->profile(), PlaybackProfile3{});
    EXPECT_FALSE(storedFor(app));
}

TEST_F(Rack, TheErrorFollowsTheLanguage) {
    const auto rack = open("a/b");
    QSignalSpy errorSpy(rack.get(), &PlaybackRack3::errorChanged);
    auto& language = frame::StudioLanguage::shared();
    // The shared language object outlives this test, so its setting is remembered and put back.
    // Starting with the opposite value guarantees a real change, which is what the signal count of
    // 1 depends on.
    const bool was = language.english();
    language.setEnglish(!was);
    EXPECT_EQ(errorSpy.count(), 1);
    language.setEnglish(true);
    EXPECT_EQ(rack->error(), "Invalid app identifier or controls.");
    language.setEnglish(false);
    EXPECT_EQ(rack->error(), "应用或参数无效。");
    EXPECT_EQ(rack->property("error").toString(), "应用或参数无效。");
    // QML sees the problem as a string: the enum's name, or an empty string when there is none.
    EXPECT_EQ(rack->property("problem").toString(), "invalid");
    language.setEnglish(was);
    EXPECT_EQ(open()->error(), "");
    EXPECT_EQ(open()->property("problem").toString(), "");
}

// Opening several racks in one go costs one read of the shared file, and asking for none costs no
// read at all. Identifiers without an entry still get a rack with the defaults.
TEST_F(Rack, RowsReadTheFileOnceForAllRacks) {
    const auto location = PlaybackProfiles3::defaultLocation();
    FileWatch watch(location.parent_path());
    EXPECT_TRUE(PlaybackRack3::rows({}).empty());
    EXPECT_EQ(watch.take().opens, 0);

    ProfileText quiet;
    quiet.gain = "0.5";
    writeAll(location, fileText({{"vlc", quiet.text()}}));
    // Discards the events caused by writing the test file, so the next count is the reading done
    // by rows.
    watch.take();
    auto racks = PlaybackRack3::rows({"vlc", "mpv", "org.example.My_Player"});
    EXPECT_EQ(watch.take().opens, 1);
    ASSERT_EQ(racks.size(), 3u);
    EXPECT_EQ(racks.at("vlc")->profile().gain, 0.5);
    EXPECT_EQ(racks.at("mpv")->profile(), PlaybackProfile3{});
    for (const auto& [id, rack] : racks) {
        EXPECT_EQ(rack->bundleID(), id);
        EXPECT_EQ(rack->url(), location);
    }

    writeAll(location, "[");
    auto unreadable = PlaybackRack3::rows({"vlc", "mpv"});
    // The result of the single read applies to all racks made from it, so a broken file gives
    // every one of them the same problem.
    for (const auto& [id, rack] : unreadable) EXPECT_EQ(rack->problem(), Problem::read) << id;
    // Without a path the rack uses the default location, the same one rows reads.
    PlaybackRack3 single("vlc");
    EXPECT_EQ(single.url(), location);
    EXPECT_EQ(single.problem(), Problem::read);
    // This file lies at the default location and not at the fixture's path, so the test takes it
    // away itself before others look there.
    std::filesystem::remove(location);
}

// Bindings reach into nested fields, and the inserts arrive as a list of names in processing
// order. The rack is declared before the engine and the created object, so it is destroyed after
// them and no binding outlives what it reads.
TEST_F(Rack, QmlReadsTheProfileFields) {
    const auto rack = open();
    rack->edit([](PlaybackProfile3& p) {
        p.gain = 0.5;
        p.outputUID = "alsa_output.usb";
        p.inserts = {Insert::compressor, Insert::eq};
        p.eq = {-3, 1.5, 6, true};
        p.compressor.releaseMS = 250;
    });
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("rack", rack.get());
    QQmlComponent component(&engine);
    component.setData(R"(import QtQml
QtObject {
    property real gain: rack.profile.gain
    property string output: rack.profile.outputUID
    property string inserts: rack.profile.inserts.join(",")
    property real high: rack.profile.eq.highDB
    property bool eqBypassed: rack.profile.eq.bypassed
    property real release: rack.profile.compressor.releaseMS
    property string id: rack.bundleID
    property bool locked: rack.outputLocked
})",
                      QUrl("qrc:/test.qml"));
    std::unique_ptr<QObject> object(component.create());
    // A mistake in the QML text yields a null object; stopping here shows the component's error
    // instead of failing on each property.
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("gain").toDouble(), 0.5);
    EXPECT_EQ(object->property("output").toString(), "alsa_output.usb");
    EXPECT_EQ(object->property("inserts").toString(), "compressor,eq");
    EXPECT_EQ(object->property("high").toDouble(), 6);
    EXPECT_TRUE(object->property("eqBypassed").toBool());
    EXPECT_EQ(object->property("release").toDouble(), 250);
    EXPECT_EQ(object->property("id").toString(), app);
    // The object already exists at this point, so the new values can arrive only through change
    // signals that make the bindings run again.
    rack->edit(setGain(0.25));
    rack->setOutputLocked(true);
    EXPECT_EQ(object->property("gain").toDouble(), 0.25) << "bindings follow the profile";
    EXPECT_TRUE(object->property("locked").toBool());
}

}  // namespace
}  // namespace quillmar::appaudio
