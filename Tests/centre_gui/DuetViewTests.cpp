// The duet page driven by mouse events over its own player of fakes: playback after each edit, the
// quiet switch, the original's gap, the lit reply beats, the accessibility labels, keeping and opening,
// Start over with undo, and the Edit menu's target; every step drawn in both languages and skins.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

#include "desk/Desk3.h"
#include "frame/FocusRegistry3.h"
#include "frame_gui/Scene.h"
#include "learning/DuetSession3.h"
#include "learning/DuetView3.h"
#include "support/EventLoop.h"
#include "support/Screens.h"

#include "SheetFixture.h"

namespace quillmar::learning {
namespace {

namespace fs = std::filesystem;
using quillmar::testing::English;
using quillmar::testing::Scene;
using fixture::Library;

// The session is a member, so it is built after the base has installed the fake services and
// before show() hands its address to the scene. On the way out it would die before the base's
// destructor runs, which is why this type closes the scene itself.
struct Page : fixture::Sheet {
    DuetSession3 session;

    // The QML side gets only a raw pointer to the session and does not keep it alive. With
    // withOpen false the sheet is shown without an open function.
    explicit Page(const char* skin = "classic", bool withOpen = true) {
        show(QStringLiteral("DuetSheet.qml"), QVariantMap{{"session", QVariant::fromValue<QObject*>(&session)},
                                                          {"skin", QString::fromLatin1(skin)},
                                                          {"withOpen", withOpen}});
    }
    // Runs while the session still exists, so no item is left holding a dead pointer. The base's
    // destructor closes once more, which by then finds no scene to reset.
    ~Page() { close(); }
    // Looks the model up through the page item on every call, so it needs a shown scene; a missing
    // page would be dereferenced as null.
    DuetViewModel3& model() { return *scene->find("page")->property("model").value<DuetViewModel3*>(); }
    desk::Desk3& player() { return model().player(); }
    // Waits for the player to play after an edit.
    bool playingAfter(std::size_t plays) {
        // Takes the number of plays counted before the edit and wants strictly more, so a play
        // that was already running cannot satisfy it. playingAfter(0) therefore waits for the
        // first play, playingAfter(1) for the second.
        return quillmar::testing::spin([&] { return fakes.players->plays().size() > plays && player().playing(); });
    }
    // Searches inside the one cell, because each cell has its own child called "name". A missing
    // cell or label gives an empty string, which fails the comparison instead of crashing.
    QString cellName(const char* cell) {
        QQuickItem* it = item(cell);
        QQuickItem* label = it ? Scene::search(it, QStringLiteral("name")) : nullptr;
        return label ? label->property("text").toString() : QString();
    }
    // Finding the dashes item is not enough: it must also be visible, so a cell that merely hides
    // its dashes counts as undashed.
    bool dashed(const char* cell) {
        QQuickItem* it = item(cell);
        QQuickItem* dashes = it ? Scene::search(it, QStringLiteral("dashes")) : nullptr;
        return dashes && dashes->isVisible();
    }
    // Reads the target registered for this window; the result is empty when none is registered.
    std::optional<document::EditTarget3> menu() {
        return frame::FocusRegistry3::of(&scene->view())->values().document;
    }
    // Goes from a fresh page to the together step with 65 as the call's choice and 60 as the
    // reply's. Unless quiet is on, playback is running afterwards, so tests that need silence must
    // stop it or start over.
    void finish() {
        click("duet.pick.65");
        click("duet.next");
        click("duet.pick.60");
        click("duet.next");
    }
};

TEST(DuetPage, EveryEditPlaysAtOnceAndQuietStopsInstead) {
    // Declared before the page, so the language is set when the page is built and outlives it.
    English english(true);
    Page page;
    EXPECT_EQ(page.text("duet.play"), "Hear four beats");
    EXPECT_FALSE(page.shown("duet.original"));
    EXPECT_FALSE(page.shown("duet.next"));
    page.click("duet.pick.65");
    ASSERT_TRUE(page.playingAfter(0));
    EXPECT_EQ(page.fakes.players->plays().back().device, "duet-device");
    EXPECT_EQ(page.text("duet.play"), "Stop");
    // The heard piece is the session's, with the choice on beat three.
    EXPECT_EQ(page.fakes.renderer->call(0).opus.parts->at(0).notes->size(), 4u);
    EXPECT_EQ(page.text("duet.response"), "Trace Mi, Fa, Sol going up.");
    EXPECT_TRUE(page.shown("duet.original"));
    // Choosing the same again adds no step but plays again.
    const std::size_t plays = page.fakes.players->plays().size();
    // The play count above was taken after the first play, so only a new play can pass the wait,
    // while the ledger must still hold the single step of the first pick.
    page.click("duet.pick.65");
    EXPECT_TRUE(page.playingAfter(plays));
    EXPECT_EQ(page.session.history().ledger.past.size(), 1u);
    // Stop while busy.
    page.click("duet.play");
    EXPECT_FALSE(page.player().playing());
    EXPECT_EQ(page.text("duet.play"), "Hear four beats");

    // Quiet: turning it on while playing stops; later edits stop instead of playing.
    page.click("duet.play");
    // If plays was 1, the repeated pick made it 2 and this click makes it 3, hence the wait for
    // more than plays + 1.
    ASSERT_TRUE(page.playingAfter(plays + 1));
    page.click("duet.quiet");
    EXPECT_FALSE(page.player().playing());
    // Counted after quiet has stopped the player, as the baseline for the two silent edits below.
    const std::size_t quietPlays = page.fakes.players->plays().size();
    page.click("duet.pick.0");
    page.click("duet.next");
    // That nothing happens cannot be waited for as a condition, so the event loop runs for a fixed
    // time in which a late play would show up in the count.
    QTest::qWait(80);
    EXPECT_EQ(page.fakes.players->plays().size(), quietPlays);
    // Quiet holds back only the sound: both edits still reached the session and moved it to the
    // reply.
    EXPECT_EQ(page.session.draft().step, Duet3::Step::reply);
    EXPECT_EQ(page.text("duet.play"), "Hear four beats");
}

TEST(DuetPage, TheOriginalShowsTheGapWhileItPlays) {
    English english(true);
    Page page;
    page.click("duet.pick.65");
    // The pick has started playback, so the same button now acts as Stop.
    page.click("duet.play");  // stop
    EXPECT_EQ(page.cellName("duet.call.2"), "Fa");
    EXPECT_FALSE(page.dashed("duet.call.2"));
    // The rendered phrase has three notes here against four with the choice in, so the chosen note
    // is left out of the sound as well as of the cell.
    page.click("duet.original");
    // The pick's own play was the first, so the original has to be the second.
    ASSERT_TRUE(page.playingAfter(1));
    // What plays is the phrase without the choice.
    EXPECT_EQ(page.fakes.renderer->call(page.fakes.renderer->calls() - 1).opus.parts->at(0).notes->size(), 3u);
    page.scene->settle();
    EXPECT_EQ(page.cellName("duet.call.2"), "?");
    EXPECT_TRUE(page.dashed("duet.call.2"));
    // Ends the play from the player's side, without a click. The cell must return to "Fa" because
    // the gap belonged to the playback and the session's choice was never touched.
    page.fakes.players->end();
    page.scene->settle();
    EXPECT_FALSE(page.player().playing());
    EXPECT_EQ(page.cellName("duet.call.2"), "Fa");
    EXPECT_FALSE(page.dashed("duet.call.2"));
}

TEST(DuetPage, ReplyBeatsLightFromBeatFourAtTogether) {
    English english(true);
    Page page;
    page.finish();
    ASSERT_EQ(page.session.draft().step, Duet3::Step::together);
    // The four clicks of finish() each start a play, so more than three means that the last one,
    // which plays both halves, has begun.
    ASSERT_TRUE(page.playingAfter(3));
    EXPECT_EQ(page.text("duet.play"), "Stop");
    // Positions run on through both halves: 0 to 3 are the call and 4 onwards the reply. 5.3 falls
    // in beat 5, and 5 - 4 gives reply cell 1; 1.5 further down falls in call cell 1.
    page.fakes.players->report(5.3);
    page.scene->settle();
    // A copy of the list as it stood at 5.3; after the next report the cells are fetched again.
    const auto cells = page.model().replyCells();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cells.at(i).toMap().value("current").toBool(), i == 1) << i;
    for (const QVariant& c : page.model().callCells()) EXPECT_FALSE(c.toMap().value("current").toBool());
    page.fakes.players->report(1.5);
    EXPECT_TRUE(page.model().callCells().at(1).toMap().value("current").toBool());
    EXPECT_FALSE(page.model().replyCells().at(1).toMap().value("current").toBool());
    page.click("duet.play");
    EXPECT_EQ(page.text("duet.play"), "Play both");
    // Stopped, no beat is lit.
    for (const QVariant& c : page.model().callCells()) EXPECT_FALSE(c.toMap().value("current").toBool());
}

TEST(DuetPage, BeatsAreSpokenAsRestsAndGaps) {
    // Accessibility is switched on for the whole process, so it is switched off again at the end
    // for the tests that follow.
    QAccessible::setActive(true);
    for (bool english : {true, false}) {
        English language(english);
        Page page;
        // Choice 0 is a rest. It counts as an answer, so the page can move on, unlike a beat that
        // has not been chosen yet.
        page.click("duet.pick.0");
        page.click("duet.next");
        page.scene->settle();
        // An item without an accessible interface gives an empty name, which no expectation below
        // accepts.
        const auto spoken = [&](const char* cell) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(page.item(cell));
            return a ? a->text(QAccessible::Name) : QString();
        };
        // At the reply step only the reply shows; its fourth beat is unchosen.
        EXPECT_EQ(spoken("duet.reply.3"), english ? "Beat 4, gap" : QString::fromUtf8("第4拍，空拍"));
        // Cell names count from 0 and spoken beats from 1, so reply.0 is "Beat 1" and call.2
        // further down is "Beat 3".
        EXPECT_EQ(spoken("duet.reply.0"), english ? "Beat 1, Sol" : QString::fromUtf8("第1拍，Sol"));
        EXPECT_EQ(page.cellName("duet.reply.3"), "?");
        EXPECT_TRUE(page.dashed("duet.reply.3"));
        // A rest as the reply's choice completes it, and at the together step the call's cells are
        // back on the page.
        page.click("duet.pick.0");
        page.click("duet.next");
        page.scene->settle();
        EXPECT_EQ(spoken("duet.call.2"), english ? "Beat 3, rest" : QString::fromUtf8("第3拍，休止"));
        // On screen a rest is an en dash without dashes around the cell, while a gap is "?" with
        // them.
        EXPECT_EQ(page.cellName("duet.call.2"), QString::fromUtf8("\u2013"));
        EXPECT_FALSE(page.dashed("duet.call.2"));
        QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(page.item("duet.title"));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->role(), QAccessible::Heading);
        QAccessibleInterface* quiet = QAccessible::queryAccessibleInterface(page.item("duet.quiet"));
        ASSERT_NE(quiet, nullptr);
        EXPECT_EQ(quiet->text(QAccessible::Name),
                  english ? "Turn off automatic playback" : QString::fromUtf8("关闭自动试听"));
    }
    QAccessible::setActive(false);
}

TEST(DuetPage, AnswersMarkTheChoiceAsSelected) {
    QAccessible::setActive(true);
    English english(true);
    Page page;
    page.click("duet.pick.60");
    page.scene->settle();
    QAccessibleInterface* chosen = QAccessible::queryAccessibleInterface(page.item("duet.pick.60"));
    QAccessibleInterface* other = QAccessible::queryAccessibleInterface(page.item("duet.pick.65"));
    ASSERT_TRUE(chosen && other);
    EXPECT_TRUE(chosen->state().selected);
    EXPECT_FALSE(other->state().selected);
    // 67 is not among the call's answers; it belongs to the reply step.
    EXPECT_FALSE(page.shown("duet.pick.67"));
    QAccessible::setActive(false);
}

TEST(DuetPage, OpenIsOfferedOnlyWhileTheKeptDuetShows) {
    English english(true);
    // Must come before the page, so that the library is registered when the page is built and
    // withdrawn only after the page has gone.
    Library library;
    Page page;
    page.finish();
    EXPECT_FALSE(page.shown("duet.open"));
    page.click("practice.keep");
    // The saved duet is waited for instead of being read straight after the click. It must then
    // equal the draft, since that equality is what the offer to open rests on.
    ASSERT_TRUE(quillmar::testing::spin([&] { return page.session.saved().has_value(); }));
    EXPECT_EQ(*page.session.saved(), page.session.draft());
    EXPECT_EQ(library.list().size(), 1u);
    page.scene->settle();
    ASSERT_TRUE(page.shown("duet.open"));
    page.click("duet.open");
    EXPECT_FALSE(page.player().playing());
    // The confirmation is a dialog in the window's overlay, which item() reaches because it
    // searches from the window's content item.
    ASSERT_TRUE(quillmar::testing::spin([&] { return page.shown("duet.confirmOpen.open"); }));
    page.click("duet.confirmOpen.open");
    // The test sheet collects in this property what its open function receives: the piece as text,
    // read back here to check that call and reply arrive as two parts.
    const QVariantList opened = page.scene->root()->property("opened").toList();
    ASSERT_EQ(opened.size(), 1);
    const document::Opus piece = document::Opus::read(opened.front().toString().toStdString());
    ASSERT_EQ(piece.parts->size(), 2u);
    EXPECT_EQ(piece.parts->at(1).name, "Guzheng · Reply");
    // A later change withdraws it.
    page.click("duet.swap");
    page.scene->settle();
    EXPECT_FALSE(page.shown("duet.open"));
    EXPECT_EQ(page.text("duet.swap"), "Bring back guzheng");
}

TEST(DuetPage, WithoutAnOpenFunctionOpenIsNeverOffered) {
    Library library;
    // Apart from the missing open function the steps are those of the test above, so a kept duet
    // alone must not bring up the button. No text is compared, so no language is set.
    Page page("classic", false);
    page.finish();
    page.click("practice.keep");
    ASSERT_TRUE(quillmar::testing::spin([&] { return page.session.saved().has_value(); }));
    page.scene->settle();
    EXPECT_FALSE(page.shown("duet.open"));
}

TEST(DuetPage, StartOverIsSilentAndUndoBringsTheDuetBack) {
    English english(true);
    Page page;
    page.finish();
    // Copies of the draft and the play count from before the restart, to compare with after the
    // undo and the silent wait.
    const Duet3 finished = page.session.draft();
    const std::size_t plays = page.fakes.players->plays().size();
    page.click("duet.restart");
    QTest::qWait(80);
    EXPECT_EQ(page.session.draft(), Duet3{});
    EXPECT_EQ(page.fakes.players->plays().size(), plays);
    EXPECT_FALSE(page.player().playing());
    EXPECT_TRUE(page.shown("duet.pick.65"));
    // The Edit menu's target is the page's while it shows.
    auto menu = page.menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->undoTitle, "Undo duet edit");
    ASSERT_TRUE(menu->canUndo);
    // False steps backwards. A single step has to restore the whole duet, so starting over must be
    // one entry in the history and must not clear it.
    menu->step(false);
    EXPECT_EQ(page.session.draft(), finished);
    page.scene->settle();
    EXPECT_TRUE(page.shown("duet.swap"));
    // The page's own buttons step the same history.
    ASSERT_TRUE(page.item("duet.redo")->isEnabled());
    page.click("duet.redo");
    EXPECT_EQ(page.session.draft(), Duet3{});
    page.scene->settle();
    // The one undone step has been redone, so nothing is left ahead in the history.
    EXPECT_FALSE(page.item("duet.redo")->isEnabled());
}

TEST(DuetPage, TheMenuDoesNothingWhileTheWindowIsInactiveOrThePageHidden) {
    Page page;
    page.click("duet.pick.60");
    const Duet3 now = page.session.draft();
    // Phase 1 stands for the inactive window. The target stays registered, but stepping it must
    // leave the draft alone; a hidden page, further down, has no target at all.
    page.scene->root()->setProperty("phase", 1);
    page.scene->settle();
    EXPECT_FALSE(page.player().playing());
    auto menu = page.menu();
    ASSERT_TRUE(menu);
    menu->step(false);
    EXPECT_EQ(page.session.draft(), now);
    page.scene->root()->setProperty("phase", 0);
    page.click("duet.play");
    // The pick was the first play, so this click has to produce the second.
    ASSERT_TRUE(page.playingAfter(1));
    // Leaving the screen stops the player and withdraws the target.
    page.scene->root()->setProperty("shown", false);
    page.scene->settle();
    EXPECT_FALSE(page.player().playing());
    EXPECT_FALSE(page.menu());
}

TEST(DuetPage, APlayerErrorShowsTranslated) {
    English english(true);
    Page page;
    page.click("duet.pick.60");
    ASSERT_TRUE(page.playingAfter(0));
    // Passing a text makes this a failed end; the plain end() used for the original's playback
    // finishes normally.
    page.fakes.players->end(std::string("播放失败"));
    page.scene->settle();
    EXPECT_TRUE(page.shown("duet.message"));
    EXPECT_FALSE(page.text("duet.message").isEmpty());
}

TEST(DuetPage, EveryStepInBothLanguagesAndSkins) {
    for (const char* skin : {"classic", "sky"}) {
        for (bool english : {false, true}) {
            English language(english);
            Page page(skin);
            // Silences the picks below, so no beat is lit by a running playback when the pictures
            // are taken.
            page.model().toggleQuiet();
            const char* names[] = {"call", "reply", "together"};
            // The step number also indexes the names: step 0 is grabbed as the page opens, and
            // each later step first answers the one before it.
            for (int step = 0; step < 3; ++step) {
                if (step == 1) {
                    page.click("duet.pick.65");
                    page.click("duet.next");
                } else if (step == 2) {
                    page.click("duet.pick.67");
                    page.click("duet.next");
                }
                page.scene->settle(300);
                const QImage image = page.scene->grab();
                // An empty or unpainted page has only a few colours, so this catches a step that
                // fails to draw without comparing pictures.
                EXPECT_GT(quillmar::testing::colours(image), 8);
                quillmar::testing::save(image, QStringLiteral("duet-%1-%2-%3")
                                                   .arg(QString::fromLatin1(names[step]), QString::fromLatin1(skin),
                                                        english ? "en" : "zh"));
            }
        }
    }
}

}  // namespace
}  // namespace quillmar::learning
