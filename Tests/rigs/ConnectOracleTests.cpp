/*
 * Checks GuitarRig::connect against an outside judge and against a fixed list of refusals. The
 * random test writes each tried set of cables to a file and takes tsort's exit status as the
 * verdict; an accepted cable stays in the rig, so later attempts meet a fuller graph. Both tests
 * try refusals on a copy, which shows that a refused connect leaves the rig as it was.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

#include "core/GuitarRig.h"
#include "platform/defaults/Folders.h"
#include "support/Tools.h"

namespace quillmar {
namespace {

// coreutils' tsort decides whether the cables plus the attempt still run from "in" to "out" without a loop.
bool tsortOrders(const std::vector<Cable>& cables, const platform::TemporaryFolder& folder) {
    const auto file = folder.path() / "edges";
    {
        // The inner block closes the stream, and so flushes it, before tsort reads the file.
        std::ofstream out(file);
        for (const Cable& c : cables) out << c.from << ' ' << c.to << '\n';
    }
    return testing::runTool({"tsort", file.string()}).status == 0;
}

TEST(RigConnect, AgreesWithTsortOnRandomGraphs) {
    platform::TemporaryFolder folder("rig-connect");
    std::mt19937 random(45);
    int accepted = 0, refused = 0;
    for (int round = 0; round < 12; ++round) {
        GuitarRig rig;
        const std::size_t count = 1 + round % 12;
        for (std::size_t i = 0; i < count; ++i) rig.pedals.push_back(Pedal::make(EffectKind::delay));
        std::vector<std::string> nodes{"in"};
        for (const Pedal& p : rig.pedals) nodes.push_back(p.name());
        nodes.emplace_back("out");
        // Set but empty means no cables; left unset, the rig would have its default chain and the
        // dereference below would be invalid.
        rig.links = std::vector<Cable>{};
        std::uniform_int_distribution<std::size_t> pick(0, nodes.size() - 1);
        for (int attempt = 0; attempt < 40; ++attempt) {
            const std::string from = nodes[pick(random)], to = nodes[pick(random)];
            // tsort accepts a pair of equal names or a repeated pair, so the rules beyond loops
            // are left to the second test.
            if (from == to || from == "out" || to == "in") continue;
            const auto& links = *rig.links;
            if (std::any_of(links.begin(), links.end(), [&](const Cable& c) { return c.from == from && c.to == to; })) continue;
            std::vector<Cable> tried = links;
            tried.push_back({from, to});
            const bool orders = tsortOrders(tried, folder);
            GuitarRig copy = rig;
            EXPECT_EQ(copy.connect(from, to), orders) << from << " → " << to;
            if (orders) {
                rig = copy;
                ++accepted;
            } else {
                EXPECT_EQ(copy, rig);
                ++refused;
            }
        }
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST(RigConnect, RefusesDuplicatesSelfLoopsAndWrongEnds) {
    GuitarRig rig;
    rig.pedals.push_back(Pedal::make(EffectKind::eq));
    const std::string p = rig.pedals[0].name();
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"in", p}, {p, "out"}, {p, p}, {"out", p}, {p, "in"}, {"out", "in"}}) {
        GuitarRig copy = rig;
        EXPECT_FALSE(copy.connect(from, to)) << from << " → " << to;
        EXPECT_EQ(copy, rig);
    }
    EXPECT_TRUE(rig.connect("in", "out"));
    // The unset default chain in → pedal → out is written out as two cables, and in → out makes
    // three.
    EXPECT_EQ(rig.links->size(), 3u);
}

}  // namespace
}  // namespace quillmar
