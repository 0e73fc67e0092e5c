#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/Catalogue.h"
#include "engine/Resources.h"
#include "stage/DemoSongs.h"
#include "stage/SongJson.h"

namespace quillmar::stage {
namespace {

// The shipped "Jade" song is found the way the program finds it and reads as a stage song.
Song shippedJade() {
    const auto path = engine::Resources::main().find("Jade", "json");
    if (!path) throw std::runtime_error("Jade.json is not among the resources");
    std::ifstream in(*path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return read(text);
}

TEST(JadeSong, ShippedResourceIsAClassicalCanonInD) {
    const Song song = shippedJade();
    EXPECT_EQ(song.title, "玉阶听泉 · D 大调卡农");
    EXPECT_EQ(song.genre, Genre::classical);
    EXPECT_EQ(song.chords.size(), 25u);
    EXPECT_EQ(song.markers.size(), song.sections.size());

    // Every note lies in D major, on a track of the song, within its instrument's range and the bars.
    const std::set<std::int64_t> dMajor{2, 4, 6, 7, 9, 11, 1};
    const auto tracks = song.tracks();
    std::set<std::int64_t> sounding;
    for (const Note& note : song.events) {
        SCOPED_TRACE(note.s);
        EXPECT_TRUE(dMajor.contains(note.n % 12));
        EXPECT_NE(std::find(tracks.begin(), tracks.end(), note.t), tracks.end());
        EXPECT_GE(note.n, low()[static_cast<std::size_t>(note.t)]);
        EXPECT_LE(note.n, high()[static_cast<std::size_t>(note.t)]);
        EXPECT_LE(note.s + note.d, static_cast<std::int64_t>(song.chords.size()) * 16);
        sounding.insert(note.t);
    }
    EXPECT_EQ(sounding, (std::set<std::int64_t>{0, 7, 9, 11}));
}

TEST(JadeSong, IsOurOwnArrangementNotTheRockCanon) {
    const Song jade = shippedJade();
    const Song rockCanon = canon();
    EXPECT_NE(jade.title, rockCanon.title);
    EXPECT_NE(jade.genre, rockCanon.genre);
    EXPECT_NE(jade.events.size(), rockCanon.events.size());
}

TEST(JadeSong, SurvivesTheJsonRoundTrip) {
    const Song song = shippedJade();
    EXPECT_EQ(read(encode(song)), song);
}

}  // namespace
}  // namespace quillmar::stage
