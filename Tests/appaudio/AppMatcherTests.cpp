/*
 * Builds clients and desktop entries in a FakeServer and checks which application AppMatcher3
 * assigns each client to. The first test walks a table of clients through appOf, then asks the
 * same matcher for its sorted application list and for one application's clients. The second
 * checks which stream nodes come back for one application and for the empty id, and the third
 * checks sortApps alone, without a server. In the first two, the matcher is built after the last
 * client is added, from the server's graph, the fake entries and the test's own pid.
 */
#include "appaudio/AppEntry3.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "FakeServer.h"
#include "quillmar/AppIds.h"

namespace quillmar::appaudio {
namespace {

using platform::NodeState;

TEST(AppMatcher, ListsApplicationsByTheirCheckedProcessAndDesktopEntry) {
    test::FakeServer server;
    auto& e = *server.entries;
    e.addApp("org.example.Player", "Player 10");
    e.addApp("org.example.Nine", "player 9");
    e.addApp("b.same", "Same");
    e.addApp("a.same", "Same");
    e.addApp("mpv", "mpv", "/usr/bin/mpv --player-operation-mode=pseudo-gui -- %U");
    e.addApp("org.example.Hidden", "Hidden", {}, true);
    e.addApp("org.example.Quiet", "Quiet");
    e.addApp(appIds::studio, "Studio");
    e.addApp(appIds::companion, "Companion");
    platform::DesktopEntry wm;
    wm.id = "org.example.WmClass";
    wm.type = "Application";
    wm.name = "By class";
    // Row 206 states an id that names no entry, so its binary "wmplayer" has to find this entry
    // through the class.
    wm.startupWMClass = "wmplayer";
    e.add(wm);
    platform::DesktopEntry service;
    service.id = "org.example.Service";
    // Row 211 states this entry's exact id and still belongs to nothing: the type rules it out.
    service.type = "Service";
    service.name = "Service";
    e.add(service);

    struct Row {
        std::int64_t pid;
        std::string appId, binary;
        NodeState state;
        std::string listedAs;  // empty: belongs to no application
    };
    // Several refused rows reuse the valid id org.example.Player, so the pid is the one thing that
    // can refuse them. In row 214 the literal is split because the hex escape would otherwise take
    // the b as another digit.
    const std::vector<Row> rows{
        {200, "org.example.Player", "", NodeState::running, "org.example.Player"},
        {201, "org.example.Player", "", NodeState::running, "org.example.Player"},  // a second instance
        {202, "org.example.Nine", "", NodeState::running, "org.example.Nine"},
        {203, "b.same", "", NodeState::running, "b.same"},
        {204, "a.same", "", NodeState::running, "a.same"},
        {205, "", "mpv", NodeState::running, "mpv"},                            // by Exec's program
        {206, "not.an.entry", "wmplayer", NodeState::running, "org.example.WmClass"},  // by StartupWMClass
        {207, "org.example.Quiet", "", NodeState::idle, "org.example.Quiet"},  // listed, not playing
        {0, "org.example.Player", "", NodeState::running, ""},                // no checked pid
        {1, "org.example.Player", "", NodeState::running, ""},                // init
        {test::FakeServer::ownPid(), "org.example.Player", "", NodeState::running, ""},
        {208, appIds::studio, "", NodeState::running, ""},
        {209, appIds::companion, "", NodeState::running, ""},
        {210, "org.example.Hidden", "", NodeState::running, ""},
        {211, "org.example.Service", "", NodeState::running, ""},
        {212, "../x", "", NodeState::running, ""},
        {213, "a/b", "", NodeState::running, ""},
        {214, "a\x01" "b", "", NodeState::running, ""},
        {215, std::string(256, 'a'), "", NodeState::running, ""},
        {216, "a..b", "", NodeState::running, ""},
        {217, ".a", "", NodeState::running, ""},
        {218, "a.", "", NodeState::running, ""},
        {219, "a b", "", NodeState::running, ""},
        {220, "caf\xc3\xa9", "", NodeState::running, ""},
    };
    // Each call appends one client, so rows[i] and graph.clients[i] stay in step. The two clients
    // added afterwards sit at rows.size() and rows.size() + 1.
    for (const auto& r : rows) server.client(r.pid, r.appId, r.binary, r.state);
    // The id stated by the stream alone counts as well, and so does our own there.
    server.client(230, "org.example.Player", "", NodeState::running, true);
    server.client(231, appIds::companion, "", NodeState::running, true);

    AppMatcher3 matcher(server.graph, e, test::FakeServer::ownPid());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(matcher.appOf(server.graph.clients[i]), rows[i].listedAs) << "row " << i << " " << rows[i].appId;
    // This client's own appId is empty; the id is found on the stream node that names the client.
    EXPECT_EQ(matcher.appOf(server.graph.clients[rows.size()]), "org.example.Player");
    EXPECT_EQ(matcher.appOf(server.graph.clients[rows.size() + 1]), "");

    // Every path the reader was asked to open stays a plain id inside the folder.
    for (const auto& p : e.opened()) {
        // An id with a slash would give a deeper parent than the root. The check for ".." also
        // covers "a..b", which would stay inside the folder.
        EXPECT_EQ(p.parent_path(), platform::FakeDesktopEntries::root) << p;
        EXPECT_EQ(p.string().find(".."), std::string::npos) << p;
    }

    auto ids = [](const std::vector<AppEntry3>& apps) {
        std::vector<std::string> out;
        for (const auto& a : apps) out.push_back(a.id);
        return out;
    };
    // Natural, case-insensitive order; equal names by id; each application once.
    EXPECT_EQ(ids(matcher.apps(false, "en_US")),
              (std::vector<std::string>{"org.example.WmClass", "mpv", "org.example.Nine", "org.example.Player",
                                        "org.example.Quiet", "a.same", "b.same"}));
    // With true, Quiet drops out because its one stream is idle; the order of the others is
    // unchanged.
    EXPECT_EQ(ids(matcher.apps(true, "en_US")),
              (std::vector<std::string>{"org.example.WmClass", "mpv", "org.example.Nine", "org.example.Player",
                                        "a.same", "b.same"}));
    // The three are pids 200, 201 and 230. Pids 0, 1 and our own state the same id and are not
    // counted.
    EXPECT_EQ(matcher.clients("org.example.Player").size(), 3u);
    EXPECT_TRUE(matcher.clients("../x").empty());
}

TEST(AppMatcher, TheWholeSystemIsEveryOtherProcessesStreams) {
    test::FakeServer server;
    server.entries->addApp("org.example.Player", "Player");
    // client() returns the stream node's id, not the client's. Ids count up from 100, so player is
    // 101 and unknown is 103.
    auto player = server.client(300, "org.example.Player");
    auto unknown = server.client(301, "");  // no desktop entry: still another process's sound
    server.client(test::FakeServer::ownPid(), "");
    server.client(302, appIds::companion);  // our companion, in its own process
    server.client(0, "org.example.Player");
    AppMatcher3 matcher(server.graph, *server.entries, test::FakeServer::ownPid());
    // The empty id stands for the whole system. A client without an entry counts there, while our
    // own pid, the companion and pid 0 do not.
    EXPECT_EQ(matcher.streamNodes(""), (std::vector<std::uint32_t>{player, unknown}));
    EXPECT_EQ(matcher.streamNodes("org.example.Player"), (std::vector<std::uint32_t>{player}));
}

TEST(AppMatcher, FinderOrderIsNaturalCaseInsensitiveWithTiesById) {
    // Digits compare as numbers, so 9 comes before 10. "Player 9" and "player 9" are equal without
    // case, so id a goes ahead of c.
    std::vector<AppEntry3> apps{{"b", "Player 10"}, {"c", "Player 9"}, {"a", "player 9"}, {"d", "\u00c4rger"}};
    sortApps(apps);
    std::vector<std::string> ids;
    for (const auto& a : apps) ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"d", "a", "c", "b"}));
}

}  // namespace
}  // namespace quillmar::appaudio
