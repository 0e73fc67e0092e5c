// The input-channel sheet drawn offscreen over a routing session with a fake sound server, driven by
// mouse and keys: rows, stereo pairs, heights, Apply and its refusals, and screenshots.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QStringList>
#include <QTest>

#include "SessionFixture.h"
#include "frame_gui/Scene.h"
#include "support/Screens.h"

using namespace quillmar;
using quillmar::testing::Scene;
using routing::LoopChannelMap3;

namespace {

// Builds the port value handed to the sheet. The channel count is given apart from the labels, so
// a test can pass fewer labels than channels, or none.
QVariantMap portMap(const std::string& id, const std::string& name, int channels, std::vector<std::string> labels) {
    QStringList l;
    for (const auto& s : labels) l << QString::fromStdString(s);
    return {{"id", QString::fromStdString(id)}, {"name", QString::fromStdString(name)}, {"channels", channels}, {"labels", l}};
}

QVariantMap portMap(const devices::AudioPort3& p) { return portMap(p.id, p.name, p.channels, p.labels); }

// Asks whether the item exists, not whether it shows: a hidden item counts as well.
bool has(Scene& scene, const QString& name) { return Scene::search(scene.root(), name) != nullptr; }

// Clicks the middle of a visible item and lets the scene settle, so the caller can read the
// outcome straight away. A failed ASSERT returns from this helper only, and the calling test
// carries on.
void click(Scene& scene, const char* name) {
    QQuickItem* item = scene.find(name);
    ASSERT_TRUE(item) << name;
    ASSERT_TRUE(item->isVisible()) << name;
    QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    scene.settle();
}

// Adds two interfaces to the session fixture: one with seven channels, whose last row has no
// partner, and one with eighteen, which needs nine rows.
struct Sheet : test::SessionFixture {
    void SetUp() override {
        test::SessionFixture::SetUp();
        device(5, "seven", "Seven", "Audio/Source", {"FL", "FR", "FC", "LFE", "SL", "SR", "RL"});
        std::vector<std::string> many;
        for (int i = 0; i < 18; ++i) many.push_back("AUX" + std::to_string(i));
        device(6, "wide", "Wide Rack", "Audio/Source", many);
        // Set once both devices are in the graph, so the server gets them together.
        audio->setGraph(graph);
        opened();
        // The third input is the desk, which comes from the base fixture.
        ASSERT_TRUE(test::waitFor([&] { return session->inputs().size() == 3; }));
    }
    // The scene gets a plain pointer and the fixture keeps owning the session. Tests hold the
    // scene in a local variable, so it goes away before the session does.
    std::unique_ptr<Scene> show(const QVariantMap& port, const QString& skin = "classic") {
        return std::make_unique<Scene>(QStringLiteral("InputsSheet.qml"),
                                       QVariantMap{{"skin", skin},
                                                   {"session", QVariant::fromValue<QObject*>(session.get())},
                                                   {"port", port}});
    }
    static QString text(Scene& scene, const QString& name) {
        auto* item = scene.find(name.toLatin1().constData());
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
};

TEST_F(Sheet, HeightsAndRowsFollowTheChannels) {
    struct Case {
        int channels, height, pairs;
        bool lastHasStereo;
    };
    // Two channels share a row and an odd one takes a row of its own, so 5 channels make 3 rows.
    // The height grows by 82 a row from 186 and stops at 430, where three rows would need 432. 97
    // channels are cut to 96, which is why the last row still has a stereo button.
    const std::vector<Case> cases = {
        {0, 186, 0, false}, {1, 268, 1, false}, {2, 268, 1, true}, {3, 350, 2, false}, {4, 350, 2, true},
        {5, 430, 3, false}, {7, 430, 4, false}, {97, 430, 48, true},
    };
    for (const auto& c : cases) {
        // Labels shorter than the channels, with an empty entry.
        auto scene = show(portMap("fake", "Fake", c.channels, {"", "B"}));
        EXPECT_EQ(scene->root()->height(), c.height) << c.channels;
        EXPECT_EQ(scene->find("audioInputs")->property("inputs").value<QObject*>()->property("pairs").toInt(), c.pairs);
        // Rows are named after their first channel, so pairs × 2 names the row just past the end.
        // With no channels this is pair.0.
        EXPECT_FALSE(has(*scene, QStringLiteral("pair.%1").arg(c.pairs * 2))) << c.channels;
        if (c.pairs == 0) continue;
        // For 3 pairs the last row begins at channel 4.
        const int last = (c.pairs - 1) * 2;
        EXPECT_TRUE(has(*scene, QStringLiteral("pair.%1").arg(last))) << c.channels;
        auto* stereo = scene->find(QStringLiteral("stereo.%1").arg(last).toLatin1().constData());
        ASSERT_TRUE(stereo);
        EXPECT_EQ(stereo->isVisible(), c.lastHasStereo) << c.channels;
        // The second channel of the last row exists exactly when its stereo button shows.
        EXPECT_EQ(has(*scene, QStringLiteral("channel.%1").arg(last + 1)), c.lastHasStereo)
            << c.channels;
    }
}

TEST_F(Sheet, StereoPairsTheChannelsAndCentresThemAgain) {
    auto scene = show(portMap(port("seven")));
    EXPECT_EQ(text(*scene, "inputsTitle"), "Seven");
    EXPECT_EQ(text(*scene, "channelName.6"), "RL");
    EXPECT_EQ(text(*scene, "inputsCount"), "0 selected");
    auto* apply = scene->find("inputsApply");
    EXPECT_FALSE(apply->isEnabled());

    click(*scene, "stereo.0");
    EXPECT_TRUE(scene->find("side.0")->isVisible());
    EXPECT_EQ(text(*scene, "side.0"), "L");
    EXPECT_EQ(text(*scene, "side.1"), "R");
    auto* mark = scene->find("stereoMark.0");
    EXPECT_EQ(mark->property("name").toString(), "link");
    auto* sheet = scene->find("audioInputs");
    // Compared with the sheet's own property and not with a fixed colour, so the check does not
    // depend on the skin's values.
    EXPECT_EQ(mark->property("color").value<QColor>(), sheet->property("highlight").value<QColor>());
    EXPECT_EQ(scene->find("stereo.0")->property("accessibleValue").toString(), "Paired");
    EXPECT_EQ(text(*scene, "inputsCount"), "2 selected");
    EXPECT_TRUE(apply->isEnabled());

    // Unpairing centres the two channels but leaves them selected, so the sides vanish while the
    // count stays at 2.
    click(*scene, "stereo.0");
    EXPECT_FALSE(scene->find("side.0")->isVisible());
    EXPECT_FALSE(scene->find("side.1")->isVisible());
    EXPECT_EQ(mark->property("name").toString(), "link.badge.plus");
    EXPECT_EQ(scene->find("stereo.0")->property("accessibleValue").toString(), "Independent");
    EXPECT_EQ(mark->property("color").value<QColor>(), sheet->property("muted").value<QColor>());
    EXPECT_EQ(text(*scene, "inputsCount"), "2 selected");

    // Both off again: nothing would change, so Apply goes back to disabled.
    click(*scene, "channel.0");
    click(*scene, "channel.1");
    EXPECT_EQ(text(*scene, "inputsCount"), "0 selected");
    EXPECT_FALSE(apply->isEnabled());
    // A channel switched on by itself sits in the centre and so shows no side.
    click(*scene, "channel.4");
    EXPECT_TRUE(scene->find("channel.4")->property("checked").toBool());
    EXPECT_FALSE(scene->find("side.4")->isVisible());
    EXPECT_TRUE(apply->isEnabled());
}

TEST_F(Sheet, KeysCancelAndApplyThroughTheSession) {
    const auto mix = bus(0);
    auto scene = show(portMap(port("desk")));
    QTest::keyClick(&scene->view(), Qt::Key_Return);  // nothing to apply yet
    scene->settle();
    EXPECT_EQ(scene->root()->property("applied").toInt(), 0);
    click(*scene, "stereo.2");
    // Taken after the click, so the difference below measures the Return key alone.
    const auto before = steps();
    QTest::keyClick(&scene->view(), Qt::Key_Return);
    scene->settle();
    EXPECT_EQ(scene->root()->property("applied").toInt(), 1);
    EXPECT_EQ(steps(), before + 1);
    // Channel 2 goes hard left at −1 and channel 3 hard right at 1, on the first bus.
    EXPECT_EQ(session->inputMap("desk"), (LoopChannelMap3{{mix, {{2, -1.0}, {3, 1.0}}}}));
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle();
    EXPECT_EQ(scene->root()->property("dismissed").toInt(), 1);
    // Escape closes without applying, so the earlier count is unchanged.
    EXPECT_EQ(scene->root()->property("applied").toInt(), 1);

    // While routing runs Apply stays disabled, and Return does nothing.
    click(*scene, "channel.0");
    session->setPhase(routing::LoopSession3::Phase::running);
    scene->settle();
    EXPECT_FALSE(scene->find("inputsApply")->isEnabled());
    QTest::keyClick(&scene->view(), Qt::Key_Return);
    scene->settle();
    EXPECT_EQ(scene->root()->property("applied").toInt(), 1);
    // Back to idle, so the session is not left running when the fixture is taken down.
    session->setPhase(routing::LoopSession3::Phase::idle);
}

TEST_F(Sheet, ARefusalShowsInTheAccentColourAndKeepsTheSheet) {
    // The session has no interface with this id, so Apply is offered for the edit but refused when
    // used.
    auto scene = show(portMap("gone", "Gone", 2, {}));
    EXPECT_FALSE(scene->find("inputsError")->isVisible());
    // Without a change Apply would be disabled and the refusal could not be reached.
    click(*scene, "channel.0");
    click(*scene, "inputsApply");
    auto* error = scene->find("inputsError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("text").toString(), "Interface or channel unavailable.");
    auto* sheet = scene->find("audioInputs");
    EXPECT_EQ(error->property("color").value<QColor>(), sheet->property("accent").value<QColor>());
    EXPECT_EQ(scene->root()->property("applied").toInt(), 0);
    // The refused edit is still in the draft, so the user can go on from it.
    EXPECT_TRUE(scene->find("channel.0")->property("checked").toBool());
    // Later edits keep the message until the sheet closes.
    click(*scene, "channel.1");
    EXPECT_TRUE(error->isVisible());
}

TEST_F(Sheet, Screens) {
    const auto mix = bus(0);
    // Saved before the sheets open, so the wide one starts with channels 0 and 1 paired and
    // channel 4 centred.
    session->configureInputs("wide", {{mix, {{0, -1.0}, {1, 1.0}, {4, 0.0}}}});
    for (const QString skin : {"classic", "sky", "candy"})
        for (bool english : {true, false}) {
            // Declared inside the loop, so the language choice lasts for one round.
            quillmar::testing::English language(english);
            const QString suffix = QStringLiteral("%1-%2").arg(skin, english ? "en" : "zh");
            for (const auto& [id, name] : std::vector<std::pair<std::string, QString>>{
                     {"desk", "sources-sheet-2"}, {"seven", "sources-sheet-7"}, {"wide", "sources-sheet-18"}}) {
                // The desk is shown as a two-channel port with labels given here; the others use
                // what the session reports.
                const auto p = id == "desk" ? portMap("desk", "Desk", 2, {"FL", "FR"}) : portMap(port(id));
                auto scene = show(p, skin);
                if (id == "seven") click(*scene, "stereo.2");
                scene->settle(400);
                const QImage image = scene->grab();
                // A rough guard against a blank or flat picture. It does not compare with a stored
                // image.
                EXPECT_GT(quillmar::testing::colours(image), 20);
                quillmar::testing::save(image, name + "-" + suffix);
            }
            // A second scene for the refusal, since this port is unknown to the session and brings
            // up the error text.
            auto scene = show(portMap("gone", "Gone", 2, {}), skin);
            click(*scene, "channel.1");
            click(*scene, "inputsApply");
            quillmar::testing::save(scene->grab(), "sources-sheet-error-" + suffix);
        }
}

}  // namespace
