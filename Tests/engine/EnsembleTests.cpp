/*
 * Checks how a sample set is loaded from Ensemble.json and Ensemble.dat, how Resources finds such
 * files, and how voices are made from the set. The folder-based tests write a small set to disk,
 * change or remove something and load it. Two levels of failure are kept apart: a zone with
 * unusable numbers is dropped alone, while an undecodable index or a missing file gives a set with
 * neither zones nor data. The last tests read the generated set instead, which must exist before
 * they run.
 */
#include "engine/Ensemble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SampleSetFixture.h"
#include "core/Catalogue.h"
#include "core/Json.h"
#include "engine/Resources.h"
#include "engine/SampleVoice.h"

namespace quillmar::engine {
namespace {

using testing::SampleSetFolder;

std::set<std::int64_t> keysOf(const Ensemble& set) {
    std::set<std::int64_t> keys;
    for (const auto& [key, zone] : set.zones()) keys.insert(key);
    return keys;
}

TEST(Ensemble, LoadKeepsExactlyTheZonesThatStayInsideTheData) {
    const SampleSetFolder folder;
    const Ensemble set = Ensemble::load(folder.resources());
    // The size is asserted first because the next lines index the data directly.
    ASSERT_EQ(set.data().size(), testing::rampSamples);
    EXPECT_EQ(set.data()[0], testing::rampSample(0));
    EXPECT_EQ(set.data()[199], testing::rampSample(199));

    struct Case {
        std::int64_t key;
        bool kept;
        const char* why;
    };
    const std::vector<Case> cases{
        {1, true, "plain zone without a loop"},
        {2, false, "count 2"},
        {3, true, "count 3 is the least"},
        {4, false, "loop of 4 samples"},
        {5, true, "loop of 5 samples"},
        {6, false, "negative start"},
        {7, true, "zone ends at the last sample"},
        {8, false, "zone runs one sample past the data"},
        {9, false, "loop end past the zone"},
        {10, true, "loop that ends on the zone's last sample"},
        {11, false, "negative loop start"},
        {12, false, "speed 0"},
        {13, false, "negative speed"},
        {14, false, "gain beyond single precision"},
        {15, true, "huge but finite speed"},
        {16, false, "negative loop start without a loop"},
        {17, true, "the whole data"},
        {18, false, "loop end before loop start"},
    };
    // A dropped zone shows up as a null pointer from zone(). The bad zones must not take the good
    // ones with them, so both kinds are checked in one loaded set.
    for (const Case& c : cases) EXPECT_EQ(set.zone(c.key) != nullptr, c.kept) << "key " << c.key << ": " << c.why;

    const SampleZone* z = set.zone(4156);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(*z, (SampleZone{4, 100, 20, 90, 1.5, 0.7f}));
}

TEST(Ensemble, TruncatedDataDropsTheZonesPastItsEnd) {
    // 101 bytes: 50 whole samples and half of one.
    const SampleSetFolder folder(testing::rampData(101), testing::fixtureIndex());
    const Ensemble set = Ensemble::load(folder.resources());
    // The odd trailing byte is ignored and does not make the load fail: 101 / 2 gives 50 samples.
    EXPECT_EQ(set.data().size(), 50u);
    EXPECT_NE(set.zone(3), nullptr);    // 10 + 3
    EXPECT_NE(set.zone(10), nullptr);   // 30 + 20: ends on the last whole sample
    EXPECT_EQ(set.zone(1), nullptr);    // 10 + 50
    EXPECT_EQ(set.zone(15), nullptr);   // 40 + 30
    EXPECT_EQ(set.zone(17), nullptr);
    EXPECT_EQ(set.zone(60), nullptr);   // 1 + 100
    // start + count is one past the zone's last sample, so equality is allowed: 30 + 20 = 50 ends
    // on index 49.
    for (const auto& [key, zone] : set.zones()) EXPECT_LE(zone.start + zone.count, 50) << key;
}

// The data is mapped: a copy of the set must keep it after the original is gone, and replacing the file
// by rename, as an upgrade does, must leave a loaded set reading what it loaded.
TEST(Ensemble, LoadedSamplesOutliveTheOriginalAndAReplacedFile) {
    const SampleSetFolder folder;
    // Declared outside the inner block so that the copy is still there when the original set is
    // destroyed.
    std::optional<Ensemble> copy;
    {
        const Ensemble set = Ensemble::load(folder.resources());
        ASSERT_EQ(set.data().size(), testing::rampSamples);
        copy = set;
    }
    // The new file is written under another name in the same folder and then renamed over the old
    // one. Rename swaps the directory entry and leaves the old file's bytes alone, whereas writing
    // into Ensemble.dat directly would change the very file that is mapped.
    const auto replacement = folder.folder() / "Ensemble.dat.new";
    // Two bytes per sample give the new file the length of the full ramp, so only the contents can
    // tell old from new.
    testing::writeFile(replacement, std::string(std::size_t(testing::rampSamples) * 2, '\0'));
    std::filesystem::rename(replacement, folder.folder() / "Ensemble.dat");
    ASSERT_EQ(copy->data().size(), testing::rampSamples);
    for (std::int64_t i = 0; i < testing::rampSamples; ++i)
        ASSERT_EQ(copy->data()[std::size_t(i)], testing::rampSample(i)) << "sample " << i;
    // A fresh load must read the zeros of the new file, while the copy above still holds the ramp.
    EXPECT_EQ(Ensemble::load(folder.resources()).data()[1], 0);
}

TEST(Ensemble, UnreadableOrUndecodableFilesGiveAnEmptySet) {
    const std::string zone = R"({"start":0,"count":10,"loopStart":0,"loopEnd":0,"speed":1,"gain":1})";
    struct Case {
        const char* what;
        std::string index;
    };
    // Each index departs from the good zone in its own way. The last case shows that one bad key
    // discards the whole set, even with a valid zone beside it; this is stricter than the
    // treatment of zones that decode but hold unusable numbers.
    const std::vector<Case> cases{
        {"malformed JSON", "{\"1\": {\"start\": 0,"},
        {"not an object", "[1, 2]"},
        {"a key that is not a number", "{\"piano\":" + zone + "}"},
        {"a fractional key", "{\"1.5\":" + zone + "}"},
        {"a key with a plus sign", "{\"+1\":" + zone + "}"},
        {"a key with a blank", "{\" 1\":" + zone + "}"},
        {"a key beyond 64 bits", "{\"99999999999999999999\":" + zone + "}"},
        {"a missing member", R"({"1":{"start":0,"count":10,"loopStart":0,"speed":1,"gain":1}})"},
        {"a fractional start", R"({"1":{"start":0.5,"count":10,"loopStart":0,"loopEnd":0,"speed":1,"gain":1}})"},
        {"a number as text", R"({"1":{"start":"0","count":10,"loopStart":0,"loopEnd":0,"speed":1,"gain":1}})"},
        {"a null member", R"({"1":{"start":0,"count":10,"loopStart":0,"loopEnd":0,"speed":null,"gain":1}})"},
        {"a good zone beside a bad key", "{\"1\":" + zone + ",\"x\":" + zone + "}"},
    };
    for (const Case& c : cases) {
        const SampleSetFolder folder(testing::rampData(), c.index);
        const Ensemble set = Ensemble::load(folder.resources());
        EXPECT_TRUE(set.zones().empty()) << c.what;
        // The sample file is intact here, yet its data must be absent too: a set without a usable
        // index does not keep the samples.
        EXPECT_TRUE(set.data().empty()) << c.what;
    }

    // The same good zone on its own does load, so the cases above fail for their own reason.
    const SampleSetFolder good(testing::rampData(), "{\"1\":" + zone + "}");
    EXPECT_EQ(Ensemble::load(good.resources()).zones().size(), 1u);
}

TEST(Ensemble, MissingFilesGiveAnEmptySet) {
    // Each fixture starts complete and loses one piece, so the failure can only come from that
    // piece.
    const SampleSetFolder noData;
    std::filesystem::remove(noData.folder() / "Ensemble.dat");
    const SampleSetFolder noIndex;
    std::filesystem::remove(noIndex.folder() / "Ensemble.json");
    const SampleSetFolder folderAsData;
    std::filesystem::remove(folderAsData.folder() / "Ensemble.dat");
    // The path exists but is a directory, so a mere existence check would not be enough. The file
    // has to be removed first, since a directory cannot be created over it.
    std::filesystem::create_directory(folderAsData.folder() / "Ensemble.dat");
    // Pointers let the loop visit the three fixtures without copying them; they stay alive until
    // the test ends.
    for (const SampleSetFolder* f : {&noData, &noIndex, &folderAsData}) {
        const Ensemble set = Ensemble::load(f->resources());
        EXPECT_TRUE(set.zones().empty());
        EXPECT_TRUE(set.data().empty());
    }
    // With no folders to search, neither file can be found.
    EXPECT_TRUE(Ensemble::load(Resources({})).zones().empty());
}

TEST(Resources, FindsPlainNamesInTheFirstFolderThatHasThem) {
    testing::TempFolder a, b;
    testing::writeFile(b.file("Zheng38.wav"), "b");
    testing::writeFile(a.file("Erhu62.wav"), "a");
    testing::writeFile(b.file("Erhu62.wav"), "b");
    std::filesystem::create_directory(a.file("Folder.wav"));
    // The folder order matters: Erhu62.wav is in both and must come from the first, while
    // Zheng38.wav is only in the second and must still be found.
    const Resources resources({a.file(""), b.file("")});

    EXPECT_EQ(resources.find("Zheng38", "wav"), std::filesystem::path(b.file("Zheng38.wav")));
    EXPECT_EQ(resources.find("Erhu62", "wav"), std::filesystem::path(a.file("Erhu62.wav")));
    // These must all be refused: a missing file, a directory with a matching name, a wrong
    // extension, empty parts, and names or extensions that contain separators or dots leading out
    // of the folder.
    for (const auto& [name, ext] : std::vector<std::pair<std::string, std::string>>{
             {"Zheng39", "wav"}, {"Folder", "wav"}, {"Zheng38", "dat"}, {"../Zheng38", "wav"}, {"..", "wav"},
             {"sub/Zheng38", "wav"}, {"", "wav"}, {"Zheng38", ""}, {"Zheng38", "wav/.."}})
        EXPECT_FALSE(resources.find(name, ext)) << name << "." << ext;
}

TEST(Resources, TheProgramFindsTheGeneratedSetFromItsBuildFolder) {
    const auto found = Resources::main().find("Ensemble", "json");
    ASSERT_TRUE(found) << "run setup.sh to generate Resources/generated";
    // equivalent() compares the files themselves, so two different spellings of the same path
    // still match.
    EXPECT_TRUE(std::filesystem::equivalent(*found, testing::generatedFolder() / "Ensemble.json"));
}

// Every instrument, piano voice and guitar source has a voice at every pitch of its range.
TEST(GeneratedSampleSet, CoversEveryInstrumentRangeAndDropsNothing) {
    const Ensemble& set = testing::generatedSet();
    ASSERT_FALSE(set.zones().empty()) << "run setup.sh to generate Resources/generated";

    // The index is parsed a second time without the loader, because load drops bad zones silently.
    // Comparing both counts is what reveals a loss.
    const std::string text = testing::readFile(testing::generatedFolder() / "Ensemble.json");
    const json::Value index = json::parse(text);
    EXPECT_EQ(set.zones().size(), index.members().size()) << "zones were dropped at load";
    // Two bytes per sample: a file with an odd byte at its end would fail this.
    EXPECT_EQ(set.data().size() * 2, std::filesystem::file_size(testing::generatedFolder() / "Ensemble.dat"));

    const std::vector<double> unity{0.75, 0, 0.5};
    std::size_t voices = 0;
    for (std::int64_t t = 0; t < catalogueSize; ++t) {
        // Instrument 4 is skipped, so zones that serve it alone would make the final count fail.
        if (t == 4) continue;
        // Only instrument 0 is tried with every piano voice and only instrument 1 with every
        // guitar source. The others get one fixed pair, since repeating their pitches for each
        // variant would count the same zones again and upset the final comparison.
        std::vector<std::pair<GuitarSource, PianoVoice>> variants{{GuitarSource::electric, PianoVoice::concert}};
        if (t == 0) {
            variants.clear();
            for (PianoVoice v : allPianoVoices) variants.push_back({GuitarSource::electric, v});
        } else if (t == 1) {
            variants.clear();
            for (GuitarSource s : allGuitarSources) variants.push_back({s, PianoVoice::concert});
        }
        for (const auto& [source, piano] : variants)
            for (std::int64_t n = low()[static_cast<std::size_t>(t)]; n <= high()[static_cast<std::size_t>(t)]; ++n) {
                Note note;
                note.t = t;
                note.n = n;
                note.v = 100;
                const auto voice = SampleVoice::make(note, unity, 0, source, piano, set);
                EXPECT_TRUE(voice) << "instrument " << t << " (" << en()[static_cast<std::size_t>(t)] << ") pitch "
                                   << n << " source " << raw(source) << " piano " << raw(piano);
                // A missing voice is reported but does not stop the loop, so one run lists every
                // gap; the check keeps the null result from being dereferenced.
                if (voice) {
                    ++voices;
                    EXPECT_GT(voice->scale, 0.0f);
                }
            }
    }
    // Every zone serves some voice: the set holds nothing beyond the instruments' ranges.
    EXPECT_EQ(voices, set.zones().size());
}

TEST(GeneratedSampleSet, SharedSetIsTheGeneratedOne) {
    const Ensemble& shared = Ensemble::shared();
    // Comparing addresses shows that repeated calls return the same object and do not load the set
    // again.
    EXPECT_EQ(&shared, &Ensemble::shared());
    EXPECT_EQ(keysOf(shared), keysOf(testing::generatedSet()));
    EXPECT_EQ(shared.data().size(), testing::generatedSet().data().size());
}

}  // namespace
}  // namespace quillmar::engine
