/*
 * Runs each planner direction over phrases of the built-in songs and sorts the outcomes into
 * proposals, refusals worded for the phrase, and everything else. Only the last kind is a fault;
 * it is collected during the sweep and reported at the end.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "document/Opus.h"
#include "engine/Resources.h"
#include "ideas/Idea3.h"
#include "IdeasFixture.h"
#include "scripts/OpusDemo.h"
#include "stage/DemoSongs.h"
#include "stage/SongJson.h"
#include "support/Tools.h"

// Every direction of the planner over phrases of every built-in song: each gives a proposal that its own
// check accepts, or a refusal in the phrase's own terms, never one of the check's.
namespace quillmar::ideas {
namespace {

using namespace fixture;

// Collects the songs under short names that later label the faults. If the Jade resource is
// missing, that is recorded as a failure, and the other songs are still swept.
std::map<std::string, Opus> builtInSongs() {
    std::map<std::string, Opus> songs;
    songs["demo"] = scripts::opus::demo();
    songs["rock"] = Opus::from(stage::rock()).checked();
    songs["classical"] = Opus::from(stage::classical()).checked();
    songs["canon"] = Opus::from(stage::canon()).checked();
    songs["stars"] = Opus::from(stage::demo(true)).checked();
    const auto jade = engine::Resources::main().find("Jade", "json");
    EXPECT_TRUE(jade) << "the Jade song is missing";
    if (jade) songs["jade"] = Opus::from(stage::read(quillmar::testing::readAll(*jade))).checked();
    return songs;
}

TEST(BuiltInSongs, EveryDirectionOnEveryPhraseGivesAProposalOrThePhrasesRefusal) {
    // Must stay in scope during the sweep, because refusals are recognized by comparing their
    // whole text with the English messages below.
    const Language english(true);
    const std::set<std::string> phraseTerms{Idea3::noNotesMessage(true), Idea3::noChangeMessage(true),
                                            Idea3::noVoiceMessage(true), Idea3::restsMessage(true),
                                            Idea3::noGapMessage(true)};
    std::size_t proposals = 0, refusals = 0, others = 0;
    std::map<std::string, std::size_t> faults;  // what else came back, with how often
    for (const auto& [name, opus] : builtInSongs()) {
        const auto bars = static_cast<std::int64_t>(opus.bars->size());
        std::vector<std::set<Uuid>> trackSets;
        std::set<Uuid> every;
        for (const Part3& p : *opus.parts)
            if (p.instrument != 4) {
                // Each track is tried alone, then all of them together. Tracks with instrument 4
                // are in neither kind of set.
                trackSets.push_back({p.id});
                every.insert(p.id);
            }
        trackSets.push_back(every);
        for (const std::set<Uuid>& tracks : trackSets)
            for (const std::int64_t count : {1, 2, 4, 8})
                for (std::int64_t first = 0; first + count <= bars; ++first) {
                    // Phrases start at each bar from which they still fit: 10 bars give 7 phrases
                    // of 4, starting at 0 to 6, and a song shorter than the count gives none.
                    const Selection3 phrase(opus, "base", first, count, tracks);
                    for (const Idea3::Value value : Idea3::all) {
                        try {
                            const Candidate3 planned = Idea3(value).plan(opus, phrase);
                            EXPECT_FALSE(planned.proposal.edits.empty());
                            ++proposals;
                        } catch (const OpusError& e) {
                            if (phraseTerms.contains(e.what())) {
                                ++refusals;
                            } else {
                                ++others;
                                // Keyed by song, direction and text, so a fault that recurs over
                                // many phrases becomes one entry with a count.
                                ++faults[name + " · " + std::string(Idea3(value).stored()) + ": " + e.what()];
                            }
                        }
                    }
                }
    }
    for (const auto& [fault, times] : faults) ADD_FAILURE() << fault << " (" << times << " times)";
    // Without this, a planner that refused each phrase in accepted terms would pass.
    EXPECT_GT(proposals, 0u);
    std::cout << proposals << " proposals, " << refusals << " refusals in the phrase's terms, " << others
              << " other refusals\n";
}

}  // namespace
}  // namespace quillmar::ideas
