// Takes and their exported files: writing them, the export records, and the check that an exported
// file still holds its take.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/Files3.h"
#include "core/Lang.h"
#include "engine/Bounce3.h"
#include "routing/LoopTakes3.h"
#include "support/Tools.h"

using namespace quillmar;
using namespace quillmar::routing;
namespace fs = std::filesystem;
using quillmar::testing::TempFolder;

namespace {

// A real take: a tone of its own (set by the name) at half scale on the left, a quarter on the right.
LoopTake3 take(const std::string& name, std::int64_t frames, double seconds = 0) {
    // The header is built for the frame count before any sample exists, so the loop must append
    // exactly that many left and right pairs. Each frame adds four bytes.
    std::string wav = engine::Bounce3::wavHeader(frames, 48'000, 16).string();
    // Only the first character sets the pitch: "A" (65) gives 1,650 Hz and "E" (69) gives 1,690
    // Hz. Takes of equal length whose names begin alike hold the same bytes.
    const double hz = 1'000.0 + 10.0 * double(name.empty() ? 0 : name[0]);
    for (std::int64_t i = 0; i < frames; ++i) {
        const double s = std::sin(2 * M_PI * hz * double(i) / 48'000.0);
        for (double level : {0.5, 0.25}) {
            const auto v = static_cast<std::int16_t>(std::llround(32'767 * level * s));
            wav.append(reinterpret_cast<const char*>(&v), 2);
        }
    }
    // A duration of 0 means it is worked out from the frames, as in 4,800 / 48,000 = 0.1 s.
    return {Uuid::make(), name, Bytes(std::move(wav)), seconds ? seconds : double(frames) / 48'000.0};
}

void put(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(LoopTakes, MatchesOnlyARegularFileHoldingExactlyTheBytes) {
    TempFolder folder;
    // Longer than one comparison piece, so the pieces after the first are compared too.
    const auto t = take("Mix", 100'000);
    const std::string& bytes = t.wav.string();
    std::string changedLate = bytes;
    // Flipping one bit leaves the length as it was, so a size check can't catch the change. Byte
    // 300,000 lies well inside the 400,000 bytes of samples.
    changedLate[300'000] ^= 1;
    const struct Case {
        const char* name;
        std::function<fs::path()> make;
        bool expected;
    } cases[] = {
        {"the same bytes", [&] { put(folder.path() / "same.wav", bytes); return folder.path() / "same.wav"; }, true},
        {"one byte longer",
         [&] { put(folder.path() / "long.wav", bytes + "x"); return folder.path() / "long.wav"; }, false},
        {"one byte shorter",
         [&] {
             put(folder.path() / "short.wav", std::string_view(bytes).substr(0, bytes.size() - 1));
             return folder.path() / "short.wav";
         },
         false},
        {"a byte changed past the first piece",
         [&] { put(folder.path() / "changed.wav", changedLate); return folder.path() / "changed.wav"; }, false},
        {"a folder", [&] { fs::create_directory(folder.path() / "dir"); return folder.path() / "dir"; }, false},
        {"a missing file", [&] { return folder.path() / "missing.wav"; }, false},
        {"a FIFO",
         [&] {
             ::mkfifo((folder.path() / "fifo").c_str(), 0600);
             // Opening a FIFO for reading normally blocks until a writer turns up. A check that
             // opened this one before looking at its type could hang the test instead of failing
             // it.
             return folder.path() / "fifo";
         },
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(matches(c.make(), t.wav.span()), c.expected) << c.name;

    put(folder.path() / "empty", "");
    EXPECT_TRUE(matches(folder.path() / "empty", {}));
    put(folder.path() / "one", "x");
    EXPECT_FALSE(matches(folder.path() / "one", {}));
}

TEST(LoopTakes, WritesATakeAsAWholeWavFile) {
    TempFolder folder;
    const auto t = take("Mix", 4'800);
    const auto file = folder.path() / "Mix.wav";
    put(file, "an older file");
    writeTake(t, file);
    EXPECT_TRUE(matches(file, t.wav.span()));
    // soxi is a separate program, so the header is checked by something other than the code that
    // wrote it.
    const auto probe = quillmar::testing::runTool({"soxi", file.string()});
    ASSERT_EQ(probe.status, 0) << probe.output();
    EXPECT_NE(probe.output().find("Channels       : 2"), std::string::npos) << probe.output();
    EXPECT_NE(probe.output().find("Sample Rate    : 48000"), std::string::npos) << probe.output();
    EXPECT_NE(probe.output().find("Precision      : 16-bit"), std::string::npos) << probe.output();
    EXPECT_NE(probe.output().find("Duration       : 00:00:00.10"), std::string::npos) << probe.output();
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);

    // An unwritable location throws and leaves nothing behind.
    EXPECT_THROW(writeTake(t, folder.path() / "no" / "such" / "folder.wav"), SystemFailure);
    fs::create_directory(folder.path() / "locked");
    // Without write permission no entry can be created in the folder. Root bypasses that
    // permission, so the check is skipped for it.
    fs::permissions(folder.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_THROW(writeTake(t, folder.path() / "locked" / "Mix.wav"), SystemFailure);
        EXPECT_TRUE(fs::is_empty(folder.path() / "locked"));
    }
    fs::permissions(folder.path() / "locked", fs::perms::owner_all);
}

TEST(LoopTakes, KeepsOneRecordPerTakeAndPerLocation) {
    TempFolder folder;
    const auto a = take("Mix", 10), b = take("Voice", 10), gone = take("Old", 10);
    const std::vector<LoopTake3> takes{a, b};
    LoopExports3 saved;
    EXPECT_FALSE(allTakesSaved({}, saved));
    EXPECT_FALSE(allTakesSaved(takes, saved));

    recordExport(saved, takes, a.id, folder.path() / "one.wav");
    EXPECT_FALSE(allTakesSaved(takes, saved));
    // The same location, spelt another way, now belongs to the other take.
    recordExport(saved, takes, b.id, folder.path() / "x" / ".." / "." / "one.wav");
    // One location can hold only one take's file, so recording b there removes a's record. The
    // path is stored in its plain form, though the folder x doesn't exist.
    EXPECT_EQ(saved, (LoopExports3{{b.id, folder.path() / "one.wav"}}));
    recordExport(saved, takes, a.id, folder.path() / "two.wav");
    recordExport(saved, takes, a.id, folder.path() / "three.wav");
    // A second export of a replaces its first record, so two.wav is gone from the map.
    EXPECT_EQ(saved, (LoopExports3{{a.id, folder.path() / "three.wav"}, {b.id, folder.path() / "one.wav"}}));
    EXPECT_TRUE(allTakesSaved(takes, saved));
    // A take no longer held gets no record.
    recordExport(saved, takes, gone.id, folder.path() / "four.wav");
    EXPECT_EQ(saved.size(), 2u);

    // Relative locations are recorded as absolute ones.
    LoopExports3 relative;
    recordExport(relative, takes, a.id, "take.wav");
    EXPECT_EQ(relative.at(a.id), fs::current_path() / "take.wav");
}

TEST(LoopTakes, ChecksThatEachExportedFileStillHoldsItsTake) {
    TempFolder folder;
    const auto intact = take("A", 500), deleted = take("B", 500), changed = take("C", 500), moved = take("D", 500),
               swapped = take("E", 500), released = take("F", 500);
    // released is left out, so it stands for a take that has an export record but is no longer
    // held.
    const std::vector<LoopTake3> takes{intact, deleted, changed, moved, swapped};
    LoopExports3 saved;
    for (const auto* t : {&intact, &deleted, &changed, &moved, &swapped}) {
        const auto file = folder.path() / (t->name + ".wav");
        writeTake(*t, file);
        recordExport(saved, takes, t->id, file);
    }
    // Written straight into the map because recordExport ignores a take outside the list. A.wav
    // itself is intact, so only the missing take can rule this record out.
    saved[released.id] = folder.path() / "A.wav";
    fs::remove(folder.path() / "B.wav");
    put(folder.path() / "C.wav", changed.wav.string().substr(0, 200));
    fs::rename(folder.path() / "D.wav", folder.path() / "D2.wav");
    // E.wav stays a whole WAV file of the same length, but with A's tone, so only comparing the
    // contents tells that it no longer holds its take.
    writeTake(intact, folder.path() / "E.wav");

    EXPECT_EQ(checkedExports(takes, saved), (LoopExports3{{intact.id, folder.path() / "A.wav"}}));
    EXPECT_TRUE(checkedExports({}, saved).empty());
}

TEST(LoopTakes, MakesATakeOfEachMixerTakeWithoutCopyingIt) {
    // 100 frames last about 2 ms, so the 0.5 s expected below must be carried over from the
    // recording rather than worked out from its samples.
    LoopMixer3::Take recorded{LoopBus3::make("Drums"), take("x", 100).wav, 0.5};
    const auto first = LoopTake3::make(recorded), second = LoopTake3::make(recorded);
    EXPECT_EQ(first.name, "Drums");
    EXPECT_EQ(first.duration, 0.5);
    // Equal data pointers show that the buffer is shared; equal contents alone would also pass
    // after a copy.
    EXPECT_EQ(first.wav.data(), recorded.wav.data());
    EXPECT_NE(first.id, second.id);

    EXPECT_EQ(exportChangedText(), "录音文件已移动或更改，请重新导出。");
    Lang::setEnglish(true);
    EXPECT_EQ(exportChangedText(), "An exported file moved or changed. Export it again.");
    // The language is global state, so it is put back for the tests that follow. A failed EXPECT
    // doesn't leave the test early, so this line still runs.
    Lang::setEnglish(false);
}

}  // namespace
