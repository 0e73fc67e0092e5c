/*
 * Drives the loop editor's QML card in a real window over a desk of fake services, with simulated
 * clicks and keys, and checks what reaches the desk. Each test prepares the desk first and then
 * calls open(), which loads the sheet and looks up the editor item. After that it compares the
 * editor's own properties with the desk's loop, sheet and undo count. Bars count from 0 in the
 * desk and in the editor's properties, but from 1 in the label.
 */
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "support/Screens.h"

namespace quillmar::ideadesk {
namespace {

// Eight bars of 4/4 (four beats a bar) over the blank project's piano.
struct Editor {
    // The order of these members matters: the desk is built on the fakes' services, and the view,
    // which holds a plain pointer to the desk, is destroyed before both.
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk{document::Opus(), fakes.services()};
    std::unique_ptr<QQuickView> view;

    // May be called again on the same Editor, as after a close. The new view replaces the old one,
    // so item pointers from before the call are dead.
    void open(const char* skin = "classic") {
        desk.setSheet(desk::Sheet3::loop);
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setResizeMode(QQuickView::SizeViewToRootObject);
        // Initial properties take effect while the root object is created, so they have to be set
        // before setSource.
        view->setInitialProperties({{"desk", QVariant::fromValue<QObject*>(&desk)},
                                    {"skin", QString::fromLatin1(skin)}});
        view->setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_GUI_QML "/LoopSheet.qml")));
        for (const auto& error : view->errors()) ADD_FAILURE() << error.toString().toStdString();
        view->show();
        view->requestActivate();
        // The wait runs the event loop, so the window can appear and become active before focus is
        // forced into it.
        QTest::qWait(250);
        editor = root()->findChild<QQuickItem*>(QStringLiteral("LoopEditor3"));
        // A failed ASSERT returns only from open(), not from the calling test.
        ASSERT_TRUE(editor) << "LoopEditor3 is registered";
        editor->forceActiveFocus();
    }
    QQuickItem* root() const { return view->rootObject(); }
    QQuickItem* editor = nullptr;
    QQuickItem* item(const char* name) const {
        return root()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    QString text(const char* name) const { return item(name)->property("text").toString(); }
    void click(const char* name) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name;
        ASSERT_TRUE(target->isEnabled()) << name;
        // Scene coordinates are the window's own: an unscaled item 40 wide and 20 high at (100,
        // 50) is clicked at (120, 60).
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTest::qWait(50);
    }
    std::optional<BarLoop3> loop() const { return desk.session().current().loop; }
    std::size_t undos() const { return desk.session().commands().ledger.past.size(); }
};

using testing::English;
using testing::colours;
using testing::save;

TEST(LoopEditor3View, OpensOnThePlayheadsBarWithoutALoopAndSetsOne) {
    English english(true);
    Editor e;
    // Beat 25 lies one beat into bar index 6, which the label shows as 7.
    e.desk.seek(6 * 4 + 1);  // in the seventh bar
    e.open();
    ASSERT_TRUE(e.editor);
    // Each number once: in the label, beside the studio's stepper that shows none of its own.
    EXPECT_EQ(e.text("loop.firstLabel"), QStringLiteral("Start at bar   7"));
    EXPECT_EQ(e.text("loop.countLabel"), QStringLiteral("Bar count   1"));
    for (const char* name : {"loop.first", "loop.count"}) {
        ASSERT_TRUE(e.item(name)) << name;
        EXPECT_FALSE(e.item(name)->inherits("QQuickSpinBox")) << name << " is a stock spin box";
    }
    EXPECT_FALSE(e.item("loop.count.down")->isEnabled()) << "one bar is the least";
    EXPECT_FALSE(e.item("loop.off")->isEnabled());
    // The buttons are the studio's panel buttons: Set loop lit, Turn off seen to wait.
    for (const char* name : {"loop.cancel", "loop.off", "loop.set"}) {
        ASSERT_TRUE(e.item(name)) << name;
        EXPECT_FALSE(e.item(name)->inherits("QQuickButton")) << name << " is a stock button";
    }
    EXPECT_TRUE(e.item("loop.set")->property("on").toBool());
    EXPECT_LT(e.item("loop.off")->property("contentItem").value<QQuickItem*>()->opacity(), 0.6);
    EXPECT_EQ(e.editor->property("first").toInt(), 6);
    // Nothing reaches the desk before a button.
    e.click("loop.count.up");
    EXPECT_EQ(e.text("loop.countLabel"), QStringLiteral("Bar count   2"));
    EXPECT_EQ(e.editor->property("count").toInt(), 2);
    EXPECT_FALSE(e.loop());
    e.click("loop.set");
    EXPECT_EQ(e.loop(), (BarLoop3{6, 2}));
    EXPECT_EQ(e.desk.bar(), 6);
    // Bar 6 starts at beat 6 × 4 = 24, so setting the loop moved the cursor back from beat 25.
    EXPECT_DOUBLE_EQ(e.desk.cursor(), 24);
    EXPECT_FALSE(e.desk.sheet()) << "the card closes";
}

TEST(LoopEditor3View, OpensOnTheLoopSetAndTheSameLoopAddsNoUndoStep) {
    Editor e;
    e.desk.setLoop(BarLoop3{4, 4});
    // Beat 1 is in bar 0, so the 4 read below can only come from the loop.
    e.desk.seek(1);
    // Counted after setLoop, whose own undo step must not blur the comparison.
    const std::size_t before = e.undos();
    e.open();
    EXPECT_EQ(e.editor->property("first").toInt(), 4);
    EXPECT_EQ(e.editor->property("count").toInt(), 4);
    EXPECT_TRUE(e.item("loop.off")->isEnabled());
    save(e.view->grabWindow(), QStringLiteral("loop-editor-zh"));
    e.click("loop.set");
    EXPECT_EQ(e.loop(), (BarLoop3{4, 4}));
    EXPECT_EQ(e.undos(), before);
    EXPECT_FALSE(e.desk.sheet());
}

TEST(LoopEditor3View, EscapeAndCancelChangeNothingAndTurnOffClears) {
    Editor e;
    e.desk.setLoop(BarLoop3{2, 3});
    const std::size_t before = e.undos();
    e.open();
    QTest::keyClick(e.view.get(), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_FALSE(e.desk.sheet());
    EXPECT_EQ(e.loop(), (BarLoop3{2, 3}));
    e.open();
    e.click("loop.cancel");
    EXPECT_FALSE(e.desk.sheet());
    EXPECT_EQ(e.loop(), (BarLoop3{2, 3}));
    EXPECT_EQ(e.undos(), before);
    e.open();
    e.click("loop.off");
    EXPECT_FALSE(e.loop());
    // One step in all, so neither Escape nor Cancel added one.
    EXPECT_EQ(e.undos(), before + 1);
    EXPECT_FALSE(e.desk.sheet());
}

TEST(LoopEditor3View, TheFirstBarClampsTheCount) {
    Editor e;
    e.desk.setLoop(BarLoop3{2, 4});
    e.open();
    QQuickItem* first = e.item("loop.first");
    // Raises the stepper's signal directly. Both sides live on this thread, so the handler has run
    // when the call returns. Of eight bars, a start at 6 leaves 8 − 6 = 2, and the count drops
    // from 4 to 2.
    QMetaObject::invokeMethod(first, "moved", Q_ARG(int, 6));
    EXPECT_EQ(e.editor->property("count").toInt(), 2);
    EXPECT_EQ(e.item("loop.count")->property("to").toInt(), 2);
    EXPECT_FALSE(e.item("loop.count.up")->isEnabled()) << "the count reaches the last bar";
    QMetaObject::invokeMethod(first, "moved", Q_ARG(int, 2));
    // Bar 2 leaves room for six bars again, yet the clamped count is not raised back to 4.
    EXPECT_EQ(e.editor->property("count").toInt(), 2);
    EXPECT_EQ(e.loop(), (BarLoop3{2, 4}));
}

TEST(LoopEditor3View, LooksInBothLanguagesAndSkins) {
    for (const bool english : {false, true}) {
        English language(english);
        for (const char* skin : {"classic", "rose"}) {
            Editor e;
            e.open(skin);
            const QImage image = e.view->grabWindow();
            EXPECT_GT(colours(image), 3);
            save(image, QStringLiteral("loop-editor-%1-%2").arg(english ? "en" : "zh", skin));
        }
    }
}

}  // namespace
}  // namespace quillmar::ideadesk
