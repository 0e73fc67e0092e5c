// The source picker's lists over a routing session with a fake sound server and fake apps: filtering,
// the bus it adds to, the system-audio row against the apps, and what adding leaves behind.
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "audiokit/AudioSourcesModel3.h"

using namespace quillmar;
using namespace quillmar::audiokit;
using routing::LoopSource3;

namespace {

QStringList names(const QVariantList& list) {
    QStringList out;
    for (const auto& v : list) out << v.toMap()["name"].toString();
    return out;
}

// Every test starts from an opened session with two inputs and two running apps, so the lists
// compared below have known contents and order.
struct Sources : test::SessionFixture {
    void SetUp() override {
        test::SessionFixture::SetUp();
        device(7, "usb", "USB Audio CODEC", "Audio/Source", {"FL", "FR"});
        // The added device is handed to the fake server before the session opens, so that the
        // opening already sees it.
        audio->setGraph(graph);
        opened();
        // The inputs arrive after opening, so the count is polled. Two means the fixture's own
        // Desk and the USB device added here.
        ASSERT_TRUE(test::waitFor([&] { return session->inputs().size() == 2; }));
        app(4242, "org.example.Player", "Player");
        app(4243, "org.example.Notes", "Voice Notes");
        ASSERT_EQ(session->apps().size(), 2u);
    }
    std::size_t cables() const { return session->edits().patch.graph.cables.size(); }
};

TEST_F(Sources, QueriesFilterEveryList) {
    struct Case {
        bool english;
        QString query;
        QStringList interfaces, apps;
        bool system;
    };
    const QString longLine(100'000, QChar('a'));
    // Matching looks for the query anywhere in the name. A single blank therefore keeps "USB Audio
    // CODEC" and "Voice Notes", which contain one, and drops "Desk" and "Player". The system row
    // is matched by its title in the current language: "sys" finds it in English but not in
    // Chinese.
    const std::vector<Case> cases = {
        {true, "", {"Desk", "USB Audio CODEC"}, {"Player", "Voice Notes"}, true},
        {true, " ", {"USB Audio CODEC"}, {"Voice Notes"}, true},  // a blank is a query like any other
        {true, "sys", {}, {}, true},
        {true, "SYS", {}, {}, true},
        {true, "notifications", {}, {}, false},  // only the short title counts
        {false, "系统", {}, {}, true},
        {false, "sys", {}, {}, false},
        {true, "ＵＳＢ", {"USB Audio CODEC"}, {}, false},  // the program's fold folds widths
        {true, "notes", {}, {"Voice Notes"}, false},
        {true, longLine, {}, {}, false},
        {true, QString::fromUtf8("e\u0301\u0301\u0301🎛️"), {}, {}, false},
    };
    for (const auto& c : cases) {
        // The language is shared by the whole program, so it is set before the model is built and
        // put back to English after the loop. The checks in the loop do not abort, so a failing
        // case still reaches that reset.
        frame::StudioLanguage::shared().setEnglish(c.english);
        AudioSourcesModel3 m;
        m.setSession(session.get());
        m.setQuery(c.query);
        // Only the first 20 characters go into the failure text, since one query is 100,000 long.
        EXPECT_EQ(names(m.interfaceList()), c.interfaces) << c.query.left(20).toStdString();
        EXPECT_EQ(names(m.appList()), c.apps) << c.query.left(20).toStdString();
        EXPECT_EQ(m.systemShown(), c.system) << c.query.left(20).toStdString();
    }
    frame::StudioLanguage::shared().setEnglish(true);
}

TEST(SourcesRow, AnInterfaceWithoutChannelsCannotBeChosen) {
    struct Case {
        int channels;
        double rate;
        QString description;
        bool enabled;
    };
    // A rate of 0 drops the rate from the description, while 0 channels are still written out and
    // disable the row. One channel is enough to enable it.
    for (const auto& c : std::vector<Case>{{0, 48'000, "Desk · 0 ch · 48000 Hz", false},
                                           {1, 0, "Desk · 1 ch", true},
                                           {97, 44'100, "Desk · 97 ch · 44100 Hz", true}}) {
        devices::AudioPort3 port{.id = "desk", .name = "Desk", .channels = c.channels, .sampleRate = c.rate};
        const auto row = interfaceEntry(port);
        EXPECT_EQ(row["description"].toString(), c.description);
        EXPECT_EQ(row["enabled"].toBool(), c.enabled);
        EXPECT_EQ(row["id"].toString(), "desk");
    }
}

TEST_F(Sources, TheBusFallsBackToTheFirst) {
    AudioSourcesModel3 m;
    m.setSession(session.get());
    const auto mix = bus(0);
    EXPECT_EQ(m.bus(), mix);
    EXPECT_EQ(m.busList().size(), 1);
    const auto second = addBus();
    m.setDestination(QString::fromStdString(second.text()));
    EXPECT_EQ(m.bus(), second);
    // The last bus is the one just added, so the model is left holding the id of a bus that is
    // gone.
    session->edit([](routing::LoopPatch3& p) { p.graph.buses.pop_back(); });
    EXPECT_EQ(m.bus(), mix);  // a removed destination
    m.setDestination("not a bus");
    EXPECT_EQ(m.bus(), mix);
}

TEST_F(Sources, AddingAnAppMakesBothSidesAndClosesWithNoSelection) {
    AudioSourcesModel3 m;
    m.setSession(session.get());
    const auto second = addBus();
    // The destination is the second bus on purpose: with the first, a cable made through the
    // fallback would look the same.
    m.setDestination(QString::fromStdString(second.text()));
    m.addApp("org.example.Player");
    // This local name hides the fixture's sound server graph; here it is the routing graph with
    // the cables.
    const auto& graph = session->edits().patch.graph;
    ASSERT_EQ(graph.cables.size(), 2u);
    EXPECT_EQ(graph.cables[0].source, LoopSource3::application("org.example.Player", 0));
    EXPECT_EQ(graph.cables[0].pan, -1.0);
    EXPECT_EQ(graph.cables[1].source, LoopSource3::application("org.example.Player", 1));
    EXPECT_EQ(graph.cables[1].pan, 1.0);
    EXPECT_EQ(graph.cables[0].bus, second);
    EXPECT_FALSE(session->selected().has_value());
    // Adding the same app again must neither double its cables nor leave an empty step in the
    // history.
    const auto steps0 = steps();
    m.addApp("org.example.Player");
    EXPECT_EQ(cables(), 2u);
    EXPECT_EQ(steps(), steps0);
    EXPECT_FALSE(session->selected().has_value());

    // An app feeding a bus disables the system row.
    EXPECT_FALSE(m.systemEnabled());
    EXPECT_FALSE(m.wholeSystem());
}

TEST_F(Sources, SystemAudioReplacesTheApps) {
    AudioSourcesModel3 m;
    m.setSession(session.get());
    EXPECT_TRUE(m.systemEnabled());
    m.addSystem();
    // One call cables both sides of the system audio, side 0 first.
    ASSERT_EQ(cables(), 2u);
    EXPECT_EQ(session->edits().patch.graph.cables[0].source, LoopSource3::system(0));
    EXPECT_TRUE(m.wholeSystem());
    EXPECT_FALSE(session->selected().has_value());
}

TEST_F(Sources, VanishedPortsAndAppsLeaveTheLists) {
    AudioSourcesModel3 m;
    m.setSession(session.get());
    int changes = 0;
    QObject::connect(&m, &AudioSourcesModel3::changed, [&] { ++changes; });
    // Ports and apps vanish together here, but the session takes them in through separate calls:
    // refresh for the ports, which is waited for, and listApps for the apps.
    graph.nodes.erase(std::remove_if(graph.nodes.begin(), graph.nodes.end(), [](const auto& n) { return n.name == "usb"; }),
                      graph.nodes.end());
    graph.clients.clear();
    audio->setGraph(graph);
    session->refresh();
    ASSERT_TRUE(test::waitFor([&] { return session->inputs().size() == 1; }));
    session->listApps();
    EXPECT_EQ(names(m.interfaceList()), QStringList{"Desk"});
    EXPECT_TRUE(m.appList().isEmpty());
    // Only that the model reported something is checked, as the number of signals is not part of
    // the rule.
    EXPECT_GT(changes, 0);
}

}  // namespace
