/*
 * Checks how a guitar rig's cables become a processing order and how edits rewire them. While
 * links is absent the rig is a plain chain from in through the pedals to out; once it is set,
 * those cables alone are the graph. ordered() gives the node sequence, or nothing for a broken
 * patch, and valid() rejects the same broken patches here. Edits that need explicit cables first
 * write the implied chain into links. Most tests build their pedals with Board and spell cables
 * with letters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/GuitarRig.h"

using namespace quillmar;

namespace {

using Names = std::vector<std::string>;

// A rig with named pedals A, B, C … whose node names the tests spell through `n`.
struct Board {
    GuitarRig rig;
    // Filled once at construction, so a letter goes on meaning the same pedal after a test
    // reorders or removes entries of rig.pedals.
    std::vector<std::string> names;

    explicit Board(int count) {
        for (int i = 0; i < count; ++i) {
            rig.pedals.push_back(Pedal::make(EffectKind::eq));
            names.push_back(rig.pedals.back().name());
        }
    }
    // The letter must belong to a pedal that was made: with Board(2), 'B' gives names[1] and 'C'
    // lies past the end.
    const std::string& n(char letter) const { return names[letter - 'A']; }
    // Cables written as "in>A", "A>B", "C>out".
    std::vector<Cable> cables(std::initializer_list<const char*> list) const {
        std::vector<Cable> out;
        for (std::string s : list) {
            // Each entry needs a '>'. For "in>A" it is found at 2, so the ends are "in" and, from
            // index 3, "A".
            auto arrow = s.find('>');
            out.push_back(Cable{node(s.substr(0, arrow)), node(s.substr(arrow + 1))});
        }
        return out;
    }
    // A single character is a pedal letter; longer words such as in and out are already node names
    // and pass unchanged.
    std::string node(const std::string& s) const { return s.size() == 1 ? n(s[0]) : s; }
    Names order(std::initializer_list<const char*> list) const {
        Names out;
        for (std::string s : list) out.push_back(node(s));
        return out;
    }
};

}  // namespace

TEST(RigGraph, LinearChainCoversEveryPedalOnOrOff) {
    Board b(2);
    // Runs all four on/off combinations: a pedal that is switched off keeps its place in the chain
    // and in the order.
    for (bool a : {false, true})
        for (bool c : {false, true}) {
            b.rig.pedals[0].on = a;
            b.rig.pedals[1].on = c;
            EXPECT_EQ(b.rig.linear(), b.cables({"in>A", "A>B", "B>out"}));
            EXPECT_EQ(b.rig.ordered(), b.order({"in", "A", "B", "out"}));
        }
    EXPECT_EQ(GuitarRig{}.linear(), (std::vector<Cable>{{"in", "out"}}));
    EXPECT_EQ(GuitarRig{}.ordered(), (Names{"in", "out"}));
}

TEST(RigGraph, OrderWaitsForEveryFeedingPedal) {
    Board b(3);
    // Pedal order [B, A]: B comes first but waits for A.
    Board ba(2);
    // Only the rig's list is swapped, not names, so 'A' still means the same pedal although it is
    // now second in the list.
    std::swap(ba.rig.pedals[0], ba.rig.pedals[1]);
    ba.rig.links = ba.cables({"in>B", "in>A", "A>B", "B>out"});
    EXPECT_EQ(ba.rig.ordered(), ba.order({"in", "A", "B", "out"}));

    struct Case {
        const char* what;
        std::vector<Cable> links;
        Names expected;
    };
    // After placing a node the search starts again at the first pedal and takes the first one
    // whose feeders are all placed. In the rescan case A waits for B, and once B is placed A is
    // found before C, giving in, B, A, C, out; going on from B would have put C ahead of A.
    const Case cases[] = {
        {"unfed pedal takes its turn in pedal order", b.cables({"in>B", "B>C", "C>out"}),
         b.order({"in", "A", "B", "C", "out"})},
        {"a pedal waits for a later one", b.cables({"in>C", "C>A", "A>out", "B>out"}),
         b.order({"in", "B", "C", "A", "out"})},
        {"rescan restarts from the first name", b.cables({"B>A", "in>B", "in>C", "A>out", "C>out"}),
         b.order({"in", "B", "A", "C", "out"})},
        {"parallel branches", b.cables({"in>A", "in>B", "A>C", "B>C", "C>out"}),
         b.order({"in", "A", "B", "C", "out"})},
        {"no cable at all", {}, b.order({"in", "A", "B", "C", "out"})},
    };
    for (const Case& c : cases) {
        GuitarRig r = b.rig;
        r.links = c.links;
        EXPECT_EQ(r.ordered(), c.expected) << c.what;
    }
    GuitarRig muted = b.rig;
    muted.links = b.cables({"in>C", "C>A", "A>out"});
    // Silences C>A. The cable still counts for the order, so A goes on waiting for C.
    muted.links->at(1).mute = true;
    EXPECT_EQ(muted.ordered(), b.order({"in", "B", "C", "A", "out"}));
}

TEST(RigGraph, BrokenPatchesHaveNoOrder) {
    Board b(2);
    // Starts from the same two-pedal rig each time, so a case can fail only through the cables or
    // positions it passes in.
    auto with = [&](std::vector<Cable> links, std::map<std::string, NodePoint> positions = {}) {
        GuitarRig r = b.rig;
        r.links = std::move(links);
        r.positions = std::move(positions);
        return r;
    };
    std::vector<Cable> duplicate = b.cables({"in>A", "in>A", "A>out"});
    // Cables count as duplicates by their endpoints; a different gain does not make the second one
    // distinct.
    duplicate[1].gainDB = -3;
    std::vector<Cable> loud = b.cables({"in>A", "A>out"});
    loud[0].gainDB = 12.5;
    std::vector<Cable> quiet = b.cables({"in>A", "A>out"});
    quiet[1].gainDB = -60.5;
    std::vector<Cable> nanGain = b.cables({"in>A", "A>out"});
    nanGain[1].gainDB = std::nan("");

    struct Case {
        const char* what;
        GuitarRig rig;
    };
    // The loops fail because some pedal never becomes ready. In "fed by a cycle" A waits for
    // itself, and B, though in no loop, waits for A. The gains lie just outside -60 to 12 dB and
    // the finite positions just outside 100000 either way.
    const Case cases[] = {
        {"self-loop", with(b.cables({"in>A", "A>A", "A>out"}))},
        {"cycle", with(b.cables({"in>A", "A>B", "B>A", "B>out"}))},
        {"fed by a cycle", with(b.cables({"A>A", "A>B", "B>out"}))},
        {"cable from out", with(b.cables({"in>A", "A>out", "out>A"}))},
        {"cable into in", with(b.cables({"in>A", "A>in", "A>out"}))},
        {"in to in", with(b.cables({"in>in"}))},
        {"duplicate with another gain", with(duplicate)},
        {"gain 12.5 dB", with(loud)},
        {"gain -60.5 dB", with(quiet)},
        {"gain NaN", with(nanGain)},
        {"unknown node", with({Cable{"in", "nowhere"}, Cable{"nowhere", "out"}})},
        {"pedal name in lower case", with({Cable{"in", "a"}})},
        {"position (0, 100001)", with(b.rig.linear(), {{"in", {0, 100'001}}})},
        {"position -100001", with(b.rig.linear(), {{"out", {-100'001, 0}}})},
        {"position NaN", with(b.rig.linear(), {{"out", {std::nan(""), 0}}})},
        {"position infinite", with(b.rig.linear(), {{"out", {0, INFINITY}}})},
        {"position of no node", with(b.rig.linear(), {{"amp", {0, 0}}})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.rig.ordered()) << c.what;
        EXPECT_FALSE(c.rig.valid()) << c.what;
    }

    GuitarRig edge = with(b.cables({"in>A", "A>out"}), {{"in", {100'000, -100'000}}, {b.n('A'), {0, 0}}});
    edge.links->at(0).gainDB = 12;
    edge.links->at(1).gainDB = -60;
    EXPECT_TRUE(edge.ordered()) << "bounds are inclusive";

    // With more than 12 pedals an acyclic patch can exceed 91 cables; the cable limit still holds.
    Board big(14);
    std::vector<std::string> nodes{"in"};
    nodes.insert(nodes.end(), big.names.begin(), big.names.end());
    nodes.push_back("out");
    GuitarRig dag = big.rig;
    dag.links = std::vector<Cable>{};
    // Cables run only from an earlier node to a later one, so no cycle can arise. The 16 nodes
    // offer 16 * 15 / 2 = 120 pairs, enough to reach 92.
    for (std::size_t i = 0; i < nodes.size() && dag.links->size() < 92; ++i)
        for (std::size_t j = i + 1; j < nodes.size() && dag.links->size() < 92; ++j)
            dag.links->push_back(Cable{nodes[i], nodes[j]});
    EXPECT_FALSE(dag.ordered()) << "92 cables";
    // Taking one cable away makes the same patch acceptable, so the count was the only thing wrong
    // with it.
    dag.links->pop_back();
    EXPECT_TRUE(dag.ordered()) << "91 cables";

    // Cables into "out" do not need to be ready, and out need not be fed at all.
    EXPECT_TRUE(with(b.cables({"in>A"})).ordered());
}

TEST(RigGraph, ConnectAddsOnlyCablesThatKeepTheRigValid) {
    Board b(1);
    GuitarRig r = b.rig;
    EXPECT_TRUE(r.connect("in", "out"));
    // links was absent, so the implied chain is written out first and the new cable goes on the
    // end.
    EXPECT_EQ(r.links, b.cables({"in>A", "A>out", "in>out"}));
    EXPECT_EQ(r.links->back().gainDB, 0);
    EXPECT_FALSE(r.links->back().mute);

    GuitarRig before = r;
    // In turn: a cable that already exists, a self-loop, a cable from out, one into in, and an
    // unknown node. A refusal must leave the whole rig as it was.
    for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"in", "out"}, {b.n('A'), b.n('A')}, {"out", b.n('A')}, {b.n('A'), "in"}, {"in", "ghost"}}) {
        EXPECT_FALSE(r.connect(from, to)) << from << " > " << to;
        EXPECT_EQ(r, before);
    }

    Board two(2);
    GuitarRig cyc = two.rig;
    // The implied chain already holds A>B, so B>A would close a loop.
    EXPECT_FALSE(cyc.connect(two.n('B'), two.n('A')));
    EXPECT_FALSE(cyc.links) << "a refused connect leaves links absent";

    // An otherwise invalid rig refuses every cable.
    GuitarRig loud = b.rig;
    loud.output = 2;
    EXPECT_FALSE(loud.connect("in", "out"));

    // The 92nd cable is refused.
    Board full(12);
    GuitarRig dense = full.rig;
    // An empty list, not an absent one: otherwise the first connect would write out the implied
    // 13-cable chain, and those cables would be refused as duplicates and not counted.
    dense.links = std::vector<Cable>{};
    std::vector<std::string> nodes{"in"};
    nodes.insert(nodes.end(), full.names.begin(), full.names.end());
    nodes.push_back("out");
    int added = 0;
    // With i < j no cable can close a loop, and 14 nodes give 14 * 13 / 2 = 91 pairs, exactly the
    // limit.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (std::size_t j = i + 1; j < nodes.size() && added < 91; ++j)
            if (dense.connect(nodes[i], nodes[j])) ++added;
    EXPECT_EQ(added, 91) << "a complete acyclic patch of 14 nodes";
    EXPECT_TRUE(dense.valid());
}

TEST(RigGraph, DisconnectRemovesEveryCableWithThoseEndpoints) {
    Board b(2);
    GuitarRig r = b.rig;
    // links is absent, so the chain in>A, A>B, B>out is written out before A>B is taken from it.
    r.disconnect(Cable{b.n('A'), b.n('B'), -20, true});  // gain and mute do not matter
    EXPECT_EQ(r.links, b.cables({"in>A", "B>out"}));
    r.disconnect(Cable{"in", "out"});
    EXPECT_EQ(r.links, b.cables({"in>A", "B>out"}));

    GuitarRig none;
    none.disconnect(Cable{"in", "out"});
    // The empty rig's implied in>out is removed, which must leave an empty list. An absent one
    // would mean the chain again and so restore the cable.
    ASSERT_TRUE(none.links);
    EXPECT_TRUE(none.links->empty());
}

TEST(RigGraph, AddPedalWiresBeforeOut) {
    Board b(2);
    Pedal p = Pedal::make(EffectKind::reverb);

    GuitarRig series = b.rig;
    series.addPedal(p);
    // links stays absent, as the implied chain takes in the new pedal by itself.
    EXPECT_FALSE(series.links);
    EXPECT_EQ(series.pedals.back(), p);

    GuitarRig patched = b.rig;
    patched.links = b.cables({"in>A", "in>B", "A>out", "B>out"});
    patched.addPedal(p);
    std::vector<Cable> expected = b.cables({"in>A", "in>B", "A>out", "B>out"});
    // Only the first cable into out is led through the new pedal: A>out becomes A>p and p>out is
    // appended, while B>out still goes straight to out.
    expected[2].to = p.name();
    expected.push_back(Cable{p.name(), "out"});
    EXPECT_EQ(patched.links, expected);
    EXPECT_TRUE(patched.valid());

    GuitarRig unwired = b.rig;
    unwired.links = b.cables({"in>A"});
    unwired.addPedal(p);
    // No cable reaches out, so there is nowhere to insert the pedal; it joins the list without
    // cables.
    EXPECT_EQ(unwired.links, b.cables({"in>A"}));
    EXPECT_EQ(unwired.pedals.size(), 3u);

    Board full(12);
    GuitarRig before = full.rig;
    // Twelve pedals is the most addPedal allows; beyond that it changes nothing.
    full.rig.addPedal(p);
    EXPECT_EQ(full.rig, before);
}

TEST(RigGraph, RemovePedalBridgesWithClampedGains) {
    Board b(3);
    GuitarRig r = b.rig;
    r.links = b.cables({"in>A", "A>B", "B>C", "C>out"});
    r.links->at(1).gainDB = -6;
    r.links->at(2).gainDB = 3;
    r.positions = {{b.n('B'), {1, 2}}, {"in", {0, 0}}};
    r.removePedal(r.pedals[1].id);
    // Surviving cables keep their order and the bridge comes last. Its gain is the sum of the two
    // it replaces: -6 + 3 = -3 dB.
    std::vector<Cable> expected = b.cables({"in>A", "C>out", "A>C"});
    expected[2].gainDB = -3;
    EXPECT_EQ(r.links, expected);
    EXPECT_EQ(r.positions, (std::map<std::string, NodePoint>{{"in", {0, 0}}}));
    ASSERT_EQ(r.pedals.size(), 2u);
    EXPECT_EQ(r.pedals[0].name(), b.n('A'));
    EXPECT_EQ(r.pedals[1].name(), b.n('C'));
    EXPECT_TRUE(r.valid());

    // B fed by in and A, feeding C and out: four bridges, less the one that exists (in > out).
    Board f(3);
    GuitarRig fan = f.rig;
    fan.links = f.cables({"in>A", "in>B", "A>B", "B>C", "B>out", "C>out", "in>out"});
    fan.links->at(1).gainDB = 10;   // in > B
    fan.links->at(3).gainDB = 8;    // B > C
    fan.links->at(2).gainDB = -55;  // A > B
    fan.links->at(4).gainDB = -10;  // B > out
    fan.links->at(2).mute = true;
    fan.removePedal(fan.pedals[1].id);
    // Bridges follow the survivors, grouped by the cable that fed B: first in>C from in>B, then
    // A>C and A>out from A>B.
    std::vector<Cable> bridged = f.cables({"in>A", "C>out", "in>out", "in>C", "A>C", "A>out"});
    bridged[3].gainDB = 12;  // 10 + 8 clamped
    bridged[4].gainDB = -47;
    // A>B was muted, so both bridges made from it are muted too; otherwise removing B would let A
    // be heard.
    bridged[4].mute = true;
    bridged[5].gainDB = -60;  // -55 - 10 clamped
    bridged[5].mute = true;
    EXPECT_EQ(fan.links, bridged);

    // An unknown identifier drops only its position.
    GuitarRig same = b.rig;
    same.links = b.cables({"in>A", "A>out"});
    Uuid stranger = Uuid::make();
    same.positions[stranger.text()] = {5, 5};
    GuitarRig expectedSame = same;
    // The stranger's entry was the only position, so clearing the map equals dropping that one.
    expectedSame.positions.clear();
    same.removePedal(stranger);
    EXPECT_EQ(same, expectedSame);

    // With absent links the chain simply closes up.
    GuitarRig series = b.rig;
    series.removePedal(series.pedals[0].id);
    EXPECT_FALSE(series.links);
    EXPECT_EQ(series.pedals.size(), 2u);
}

TEST(RigGraph, ParallelRigIsAValidTwoBranchPatch) {
    const GuitarRig& p = GuitarRig::parallel();
    ASSERT_TRUE(p.valid());
    ASSERT_EQ(p.pedals.size(), 5u);
    ASSERT_TRUE(p.links);
    EXPECT_EQ(p.links->size(), 7u);
    // One position for each node: five pedals plus in and out.
    EXPECT_EQ(p.positions.size(), 7u);
    EXPECT_EQ(p.positions.at("out"), (NodePoint{1076, 275}));
    EXPECT_EQ(p.positions.at(p.pedals[2].name()), (NodePoint{330, 386}));
    std::vector<std::string> names;
    for (const Pedal& pedal : p.pedals) names.push_back(pedal.name());
    EXPECT_EQ(p.ordered(), (Names{"in", names[0], names[1], names[2], names[3], names[4], "out"}));
    EXPECT_EQ(p.program(), 29);
}

TEST(RigGraph, CableAndPointJson) {
    auto cableText = [](const Cable& c) { return json::write(c.toJson()); };
    // A gain of 0 and an unmuted state are left out of the text; reading fills them in again when
    // their keys are absent.
    EXPECT_EQ(cableText(Cable{"in", "out"}), R"({"from":"in","to":"out"})");
    EXPECT_EQ(cableText(Cable{"in", "out", -6, true}), R"({"from":"in","gainDB":-6,"mute":true,"to":"out"})");

    auto readCable = [](const char* text) {
        json::Value root = json::parse(text);
        return Cable::fromJson(json::In(root));
    };
    EXPECT_EQ(readCable(R"({"from":"in","to":"out"})"), (Cable{"in", "out", 0, false}));
    EXPECT_EQ(readCable(R"({"from":"a","to":"b","gainDB":2.5,"mute":false})"), (Cable{"a", "b", 2.5, false}));
    EXPECT_THROW(readCable(R"({"to":"out"})"), Failure);
    // The number 1 does not pass for true.
    EXPECT_THROW(readCable(R"({"from":"in","to":"out","mute":1})"), Failure);

    json::Value root = json::parse(R"({"x":-3.5,"y":100000})");
    EXPECT_EQ(NodePoint::fromJson(json::In(root)), (NodePoint{-3.5, 100000}));
    json::Value half = json::parse(R"({"x":1})");
    EXPECT_THROW(NodePoint::fromJson(json::In(half)), Failure);

    // 0.0 and -0.0 compare equal, so their hashes must match, or a hashed container could hold two
    // equal cables.
    EXPECT_EQ(std::hash<Cable>()(Cable{"a", "b", 0.0}), std::hash<Cable>()(Cable{"a", "b", -0.0}));
}
