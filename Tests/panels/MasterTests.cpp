/*
 * Checks the master panel's field table against the model's own validation, then drives the
 * panel's state object on a desk with fake services. Values set through the state object land in
 * the desk's current score, and the length of the undo ledger tells how many steps that took. The
 * second test runs this sequence for each pairing of three skins and two languages and saves one
 * image per pairing. The language is shared state, so it is set back to Chinese at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "frame/StudioLanguage.h"
#include "panels/MasterPanel3.h"
#include "support/DeskSheet.h"

namespace quillmar::panels {
namespace {

using document::Opus;

TEST(MasterPanel3, FieldsCarryTheValidatedRangesAndResetIsANewProjectsMaster) {
    ASSERT_EQ(masterFields().size(), 7u);
    for (const auto& f : masterFields()) {
        Master3 m;
        // Each field is reached through a member pointer and varied alone on a fresh master, so a
        // failure belongs to the field whose key is printed. Both bounds are inclusive, and 0.01
        // above the upper one must already be refused.
        m.*f.field = f.lower;
        EXPECT_TRUE(m.valid()) << f.key;
        m.*f.field = f.upper;
        EXPECT_TRUE(m.valid()) << f.key;
        m.*f.field = f.upper + 0.01;
        EXPECT_FALSE(m.valid()) << f.key;
    }
    EXPECT_EQ(masterReset(), Opus{}.master);
}

TEST(MasterView, EachReleaseAndResetIsOneStepAndScreens) {
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    // The folder must exist before any image is saved into it.
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    for (const char* skin : {"classic", "candy", "sky"}) {
        for (bool english : {false, true}) {
            frame::StudioLanguage::shared().setEnglish(english);
            desk::testing::FakeDeskServices3 fakes;
            desk::Desk3 desk(Opus{}, fakes.services());
            quillmar::testing::DeskSheet<MasterState3> shown(QStringLiteral(QUILLMAR_PANELS_QML "/PanelSheet.qml"), desk,
                                                             {{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                                              {QStringLiteral("view"), QStringLiteral("MasterPanel3")},
                                                              {QStringLiteral("viewWidth"), 1000},
                                                              {QStringLiteral("viewHeight"), 330}});
            QQuickView& view = shown.view;
            auto* master = shown.state;
            ASSERT_NE(master, nullptr);
            // Counts the steps that can be undone; the checks compare it with the count at the
            // start, not with a fixed number.
            const auto undos = [&] { return desk.session().commands().ledger.past.size(); };
            const auto start = undos();
            master->set(QStringLiteral("ratio"), 4);
            EXPECT_EQ(desk.session().current().score.master.ratio, 4);
            EXPECT_EQ(undos(), start + 1);
            master->set(QStringLiteral("ratio"), 4);  // unchanged: no step
            EXPECT_EQ(undos(), start + 1);
            master->set(QStringLiteral("gainDB"), -60);
            EXPECT_EQ(undos(), start + 2);
            EXPECT_EQ(master->meters(), english ? QStringLiteral("Not measured") : QStringLiteral("尚未测量"));
            QTest::qWait(100);
            EXPECT_TRUE(view.grabWindow().save(folder.filePath(
                QStringLiteral("panels-master-%1-%2.png").arg(QString::fromLatin1(skin), english ? QStringLiteral("en") : QStringLiteral("zh")))));
            master->reset();
            EXPECT_EQ(desk.session().current().score.master, masterReset());
            EXPECT_EQ(undos(), start + 3);
            // A second reset finds the master already at its reset values and records nothing. The
            // single undo below therefore takes back the first reset and brings the gain of -60
            // back.
            master->reset();
            EXPECT_EQ(undos(), start + 3);
            desk.history(false);
            EXPECT_EQ(desk.session().current().score.master.gainDB, -60);
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::panels
