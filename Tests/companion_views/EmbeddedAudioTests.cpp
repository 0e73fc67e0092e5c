// The studio's routing sheet hosted by name over the open project's desk: the routing workspace in its
// embedded form over a session of its own, done closing it, accepted closing it before `accept` runs.

#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "routing/LoopSession3.h"
#include "support/Screens.h"

namespace quillmar::companion {
namespace {

using test::waitFor;
using quillmar::testing::Scene;

struct Embedded : test::Mixer {
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<desk::Desk3> desk;

    void SetUp() override {
        test::Mixer::SetUp();
        desk = std::make_unique<desk::Desk3>(document::Opus{}, fakes.services());
    }
    void TearDown() override {
        desk.reset();
        test::Mixer::TearDown();
    }
    std::unique_ptr<Scene> embedded(const QString& skin = QStringLiteral("candy")) {
        return std::make_unique<Scene>(QStringLiteral("EmbeddedSheet.qml"),
                                       QVariantMap{{"desk", QVariant::fromValue<QObject*>(desk.get())}, {"skin", skin}});
    }
    static routing::LoopSession3* shownSession(Scene& scene) {
        auto* workspace = Scene::searchVisible(scene.view().contentItem(), QStringLiteral("embeddedAudio.workspace"));
        if (!workspace) return nullptr;
        auto* item = workspace->property("item").value<QQuickItem*>();
        return item ? qobject_cast<routing::LoopSession3*>(item->property("session").value<QObject*>()) : nullptr;
    }
};

TEST_F(Embedded, ShowsTheWorkspaceOverItsOwnSessionAndCloses) {
    auto scene = embedded();
    auto* session = shownSession(*scene);
    ASSERT_NE(session, nullptr);
    // The workspace opens its session; the sheet's session is not the companion's.
    ASSERT_TRUE(waitFor([&] { return session->ownsWorkspace(); })) << session->message();
    EXPECT_NE(session, this->session.get());
    auto* root = scene->root()->findChild<QObject*>(QStringLiteral("embeddedAudio"));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->property("dismissible").toBool());

    // Accepted: the sheet closes first, and `accept` runs on a later turn.
    auto* workspace = Scene::searchVisible(scene->view().contentItem(), QStringLiteral("embeddedAudio.workspace"))
                          ->property("item").value<QQuickItem*>();
    QJSValue accepted = workspace->property("accepted").value<QJSValue>();
    ASSERT_TRUE(accepted.isCallable());
    accepted.call();
    EXPECT_EQ(scene->root()->property("closed").toInt(), 1);
    EXPECT_EQ(scene->root()->property("accepted").toInt(), 0);
    ASSERT_TRUE(waitFor([&] { return scene->root()->property("accepted").toInt() == 1; }));
    EXPECT_EQ(scene->root()->property("closedWhenAccepted").toInt(), 1);
}

TEST_F(Embedded, Screens) {
    for (const bool english : {false, true}) {
        quillmar::testing::English language(english);
        for (const char* skin : {"candy", "classic", "sky"}) {
            auto scene = embedded(QString::fromLatin1(skin));
            scene->settle(150);
            const QImage image = scene->grab();
            EXPECT_GT(quillmar::testing::colours(image), 10);
            quillmar::testing::save(image, QStringLiteral("companion-embedded-%1-%2").arg(skin, english ? "en" : "zh"));
        }
    }
}

}  // namespace
}  // namespace quillmar::companion
