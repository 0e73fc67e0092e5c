/*
 * Checks how sampled instruments turn files on disk into zones. The first test fills a scratch
 * folder by hand and loads from it, which covers the choice and order of files. The second walks
 * the two shared instrument sets and parses their bytes, so it needs the generated resources in
 * place before it runs.
 */
#include "engine/Library3.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SampleSetFixture.h"
#include "document/Opus.h"

namespace quillmar::engine {
namespace {

TEST(Library3, OneZonePerFoundFileInRootOrder) {
    testing::TempFolder folder;
    // The 44 bytes are plain letters, not a real WAV header, and the longer files still load: the
    // length decides here, not the content.
    const std::string header(44, 'h');
    testing::writeFile(folder.file("Zheng38.wav"), header + "38");
    testing::writeFile(folder.file("Zheng41.wav"), header);          // a header alone: skipped
    testing::writeFile(folder.file("Zheng43.wav"), header + "4");    // 45 bytes: kept
    std::filesystem::create_directory(folder.file("Zheng45.wav"));  // not a file: skipped
    testing::writeFile(folder.file("Zheng74.wav"), header + "74");
    testing::writeFile(folder.file("zheng50.wav"), header + "50");  // names are case-sensitive
    const Resources resources({folder.file("")});

    const auto zones = Library3::load(resources, Library3::zhengPrefix, Library3::zhengRoots);
    ASSERT_EQ(zones.size(), 3u);
    const std::vector<std::pair<std::int64_t, std::string>> expected{
        {38, header + "38"}, {43, header + "4"}, {74, header + "74"}};
    for (std::size_t i = 0; i < zones.size(); ++i) {
        EXPECT_EQ(zones[i].root, expected[i].first);
        EXPECT_EQ(zones[i].maxVelocity, 127);
        EXPECT_EQ(zones[i].audio.string(), expected[i].second);
    }
    EXPECT_TRUE(Library3::load(resources, Library3::erhuPrefix, Library3::erhuRoots).empty());
}

// Builds the value from the highest byte down; the cast keeps bytes above 0x7f from
// sign-extending. The caller must make sure that at + 3 lies inside the string.
std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

TEST(Library3, GeneratedZonesAreWholeMonoWavFiles) {
    struct Case {
        const std::vector<document::Zone3>& zones;
        std::span<const std::int64_t> roots;
    };
    const std::vector<Case> cases{{Library3::guzheng(), Library3::zhengRoots}, {Library3::erhu(), Library3::erhuRoots}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.zones.size(), c.roots.size()) << "run setup.sh to generate Resources/generated";
        for (std::size_t i = 0; i < c.zones.size(); ++i) {
            const std::string& wav = c.zones[i].audio.string();
            EXPECT_EQ(c.zones[i].root, c.roots[i]);
            EXPECT_EQ(c.zones[i].maxVelocity, 127);
            // Stops here on a short file, because the header reads below reach byte 43 and size -
            // 44 would wrap around.
            ASSERT_GT(wav.size(), 44u);
            EXPECT_EQ(wav.substr(0, 4), "RIFF");
            EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
            // The field at 22 is two bytes wide, so the mask drops the low half of the sample rate
            // behind it.
            EXPECT_EQ(le32(wav, 22) & 0xffff, 1u);  // mono
            EXPECT_EQ(le32(wav, 24), 44100u);
            EXPECT_EQ(le32(wav, 34) & 0xffff, 16u);
            EXPECT_EQ(le32(wav, 40), wav.size() - 44);
            // A few seconds of sound, not silence.
            EXPECT_GT(wav.size() - 44, 2u * 44100 * 2);
            std::int64_t peak = 0;
            for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
                const auto s = static_cast<std::int16_t>(static_cast<unsigned char>(wav[at]) |
                                                         (static_cast<unsigned char>(wav[at + 1]) << 8));
                peak = std::max<std::int64_t>(peak, std::abs(static_cast<int>(s)));
            }
            EXPECT_GT(peak, 1000) << "root " << c.roots[i];
            // The absolute value is taken as an int, so a sample of -32768 counts as 32768 and
            // fails here too.
            EXPECT_LT(peak, 32767) << "root " << c.roots[i];
        }
    }
    EXPECT_EQ(&Library3::guzheng(), &Library3::guzheng());
}

}  // namespace
}  // namespace quillmar::engine
