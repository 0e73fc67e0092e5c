#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "automation/LiveControl.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "ideas/IdeasFixture.h"
#include "stage/StageFixture.h"
#include "support/Screens.h"
#include "support/Tools.h"

namespace quillmar::ideadesk {
namespace {

using ideas::fixture::Project;
using testing::English;

// The ideas sheet over a real stage on fakes and an exercise desk of the four-bar fixture.
class IdeaDeskView : public stage::testing::StageTest {
public:
    quillmar::testing::TempFolder sockets;
    std::string folder = sockets.file("s");
    Project f;
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<stage::Studio> studio;
    std::shared_ptr<desk::Desk3> desk;
    std::unique_ptr<QQuickView> view;

    void SetUp() override {
        ::mkdir(folder.c_str(), 0700);
        ::setenv("QUILLMAR_SOCKET_DIR", folder.c_str(), 1);
        studio = make();
        desk = desk::Desk3::exercise(f.opus, fakes.services());
        studio->setDesk(desk);
        desk->setSheet(desk::Sheet3::assistant);
    }
    void TearDown() override {
        view.reset();
        automation::LiveControl::shared().stop();
        ::unsetenv("QUILLMAR_SOCKET_DIR");
    }
    // A tall sheet shows the whole setup without scrolling.
    void open(const char* skin = "classic", int height = 630) {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setResizeMode(QQuickView::SizeViewToRootObject);
        view->setInitialProperties({{"desk", QVariant::fromValue<QObject*>(desk.get())},
                                    {"studio", QVariant::fromValue<QObject*>(studio.get())},
                                    {"skin", QString::fromLatin1(skin)},
                                    {"sheetHeight", height}});
        view->setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_GUI_QML "/IdeaSheet.qml")));
        for (const auto& error : view->errors()) ADD_FAILURE() << error.toString().toStdString();
        view->show();
        QTest::qWait(300);
        ASSERT_TRUE(item(QStringLiteral("IdeaDesk3"))) << "IdeaDesk3 is registered and loads";
    }
    // By the visual tree: delegates and scrolled content are no QObject children of the sheet.
    static QQuickItem* search(QQuickItem* from, const QString& name) {
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = search(child, name)) return found;
        return nullptr;
    }
    QQuickItem* item(const QString& name) const { return search(view->rootObject(), name); }
    QString text(const QString& name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(view.get(), *c);
    }
    bool has(const char* name) const { return item(QString::fromLatin1(name)) != nullptr; }
    void click(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        ASSERT_TRUE(target->isVisible() && target->isEnabled()) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTest::qWait(80);
    }
};

TEST_F(IdeaDeskView, ShowsThePhraseInvitesAnAgentAndCloses) {
    English english(true);
    open("classic", 1500);
    ASSERT_TRUE(has("ideas.model") && has("ideas.track.2") && has("ideas.prepare") && has("ideas.waiting"));
    EXPECT_EQ(text("ideas.title"), QStringLiteral("AI Arrange"));
    EXPECT_EQ(text("ideas.scope"), QStringLiteral("Bars 1–4  ·  Piano"));
    EXPECT_EQ(text("ideas.guidance"),
              QStringLiteral("Leave blank to use the picker. Listen in full before keeping any note edits."));
    EXPECT_FALSE(item("ideas.model")->isVisible()) << "no on-device model on Linux";
    EXPECT_FALSE(item("ideas.track.2")->isEnabled()) << "the voice track is locked";

    // Typing a request: the guidance follows it, and the picker button empties it.
    click(QStringLiteral("ideas.prompt"));
    type("crescendo");
    EXPECT_EQ(text("ideas.prompt"), QStringLiteral("crescendo"));
    QTest::qWait(50);
    EXPECT_EQ(text("ideas.guidance"), QStringLiteral("Request takes priority · Crescendo"));
    type(" not");
    QTest::qWait(50);
    EXPECT_EQ(text("ideas.guidance"), QStringLiteral("Use one positive direction, or clear the request and pick one."));
    EXPECT_FALSE(item("ideas.prepare")->isEnabled());
    click(QStringLiteral("ideas.clearPrompt"));
    EXPECT_EQ(text("ideas.prompt"), QString());
    EXPECT_TRUE(item("ideas.prepare")->isEnabled());

    click(QStringLiteral("ideas.invite"));
    EXPECT_TRUE(item("ideas.waiting")->isVisible());
    EXPECT_TRUE(automation::LiveControl::shared().listening());
    ASSERT_TRUE(desk->invitation());
    testing::save(view->grabWindow(), QStringLiteral("ideas-invitation-en-classic"));
    click(QStringLiteral("ideas.revoke"));
    EXPECT_FALSE(automation::LiveControl::shared().listening());
    EXPECT_FALSE(desk->invitation());

    click(QStringLiteral("ideas.close"));
    EXPECT_EQ(view->rootObject()->property("dismissals").toInt(), 1);
}

TEST_F(IdeaDeskView, FullControlDisablesTheInvitation) {
    English english(true);
    studio->setAgentEnabled(true);
    open();
    ASSERT_TRUE(has("ideas.invite"));
    EXPECT_FALSE(item("ideas.invite")->isEnabled());
    EXPECT_EQ(text("ideas.disclosure"), QStringLiteral("Turn off full control in Project first."));
    studio->setAgentEnabled(false);
}

TEST_F(IdeaDeskView, LooksInBothLanguagesAndSkins) {
    for (const bool english : {false, true}) {
        English language(english);
        for (const char* skin : {"classic", "rose"}) {
            open(skin);
            const QImage image = view->grabWindow();
            EXPECT_GT(testing::colours(image), 3);
            testing::save(image, QStringLiteral("ideas-setup-%1-%2").arg(english ? "en" : "zh", skin));
        }
    }
}

}  // namespace
}  // namespace quillmar::ideadesk
