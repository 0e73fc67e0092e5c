/*
 * Drives the sheet that keeps a copy and the shelf that lists kept pieces, in QML scenes, and also
 * the shelf's model without a view. TestLibrary installs a library over a temporary folder for the
 * whole process, so it has to exist before the scene or model that uses it. Mouse events go in at
 * item centres, and results are read back from QML properties, the models and the library. Library
 * work runs on the vault's io queue, so tests poll for the outcome, or park that queue behind a
 * promise to look at the state in between.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <fstream>
#include <future>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "frame_gui/Scene.h"
#include "learning/LessonAttempt3.h"
#include "learning/PracticeLibrary3.h"
#include "learning/PracticeViews3.h"
#include "platform/defaults/Folders.h"
#include "support/Screens.h"
#include "support/Patience.h"

namespace quillmar::learning {
namespace {

namespace fs = std::filesystem;
using quillmar::testing::English;
using quillmar::testing::save;
using quillmar::testing::Scene;

// The views' library for one test, in a temporary folder; the clock moves a second per piece.
struct TestLibrary {
    // Declared first because folder is built from its path; members go in reverse order, so the
    // library's pointer is dropped before the folder.
    platform::TemporaryFolder temporary{"quillmar-practice-gui"};
    fs::path folder = temporary.path() / "PracticePieces";
    // The clock lambda reaches this counter through `this`, so the vault's clock must not run
    // after the struct is gone.
    int seconds = 0;
    std::shared_ptr<PracticeLibrary3> library;

    // Another path can be passed in, which the failure test uses for a place that cannot be
    // created.
    explicit TestLibrary(std::optional<fs::path> at = std::nullopt) {
        // The first piece is stamped 03.10.00, the second 03.10.01, so stamps differ and their
        // order is known. Nothing carries into the minutes, so a test should keep fewer than sixty
        // pieces.
        library = std::make_shared<PracticeLibrary3>(std::make_shared<document::Vault3>(
            at.value_or(folder), document::Vault3::studioByteLimit,
            [this] { return document::Vault3::Moment{2027, 1, 1, 3, 10, seconds++}; }));
        // The views are not handed the library; they find it through this global, which the
        // destructor clears for the next test.
        setPracticeLibrary3(library);
    }
    ~TestLibrary() { setPracticeLibrary3(nullptr); }
    // Runs on the io queue and waits for the answer, so it also waits for jobs queued before it.
    // Calling it while a test holds that queue would block the thread that has to release it.
    std::vector<fs::path> list() const { return library->vault().io().sync([&] { return library->list(); }); }
    void keep(const document::Opus& score, const std::string& title) const {
        library->vault().io().sync([&] { library->keep(score, title); });
    }
};

// Searches depth first from the window's content item, so it reaches dialogs outside the scene's
// root. Hidden items match too, and null means that no such item exists, which is how a collapsed
// row is checked.
QQuickItem* anywhere(Scene& scene, const QString& name) {
    std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = search(child)) return found;
        return nullptr;
    };
    return search(scene.view().contentItem());
}

// The assertion leaves only this helper: with a null item the failure is recorded and the calling
// test carries on.
void click(Scene& scene, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, at.toPoint());
}

// Events are processed between polls, so results posted from the io queue can arrive; false means
// that patience ran out.
bool wait(const std::function<bool()>& done) { return QTest::qWaitFor(done, quillmar::testing::patience); }

TEST(KeepPracticeView, KeepsOnceThenShowsSavedUntilAnEdit) {
    English language(true);
    TestLibrary lib;
    LessonAttempt3 attempt(Lesson3::place);
    desk::testing::FakeDeskServices3 fakes;
    auto desk = attempt.desk("", fakes.services());
    PracticeGuard3 guard;
    guard.begin(attempt.baseline());
    Scene scene(QStringLiteral("KeepSheet.qml"), {{"desk", QVariant::fromValue<QObject*>(desk.get())},
                                                  {"protection", QVariant::fromValue<QObject*>(&guard)}});
    auto* button = scene.find("practice.keep");
    auto* status = scene.find("practice.keep.status");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(button->property("text").toString(), "Save a copy");
    EXPECT_EQ(status->property("text").toString(), "Shared on this device · Learn → My pieces");
    // The accent colour marks a failed save, so the resting status must not wear it.
    EXPECT_NE(status->property("color").value<QColor>(), scene.root()->property("accent").value<QColor>());

    // Hold the vault's queue so both presses land while the first keep is under way.
    std::promise<void> release;
    // A shared future can be copied into the queued job, which a plain future could not.
    std::shared_future<void> gate = release.get_future().share();
    // Queued before the presses, so the keep they start has to line up behind it and the sheet
    // stays in its saving state.
    lib.library->vault().io().async([gate] { gate.wait(); });
    click(scene, button);
    click(scene, button);
    scene.settle();
    EXPECT_EQ(button->property("text").toString(), "Saving");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(guard.writing());
    // Must come before the wait and before list(), since both need the queue to move again.
    release.set_value();
    ASSERT_TRUE(wait([&] { return button->property("text").toString() == "Saved"; }));
    EXPECT_FALSE(guard.writing());
    EXPECT_EQ(lib.list().size(), 1u) << "two quick presses store one piece";
    EXPECT_EQ(scene.root()->property("savedCount").toInt(), 1);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->property("symbol").toString(), "checkmark.circle.fill");

    // The new answer makes the score differ from the saved one, so the button must offer a save
    // again.
    attempt.addAnswer(60, *desk);
    scene.settle();
    EXPECT_EQ(button->property("text").toString(), "Save a copy");
    EXPECT_EQ(button->property("symbol").toString(), "folder.badge.plus");
    EXPECT_TRUE(button->isEnabled());
    {
        // The sheet is already open here, so its texts have to follow a language change without
        // being rebuilt.
        English zh(false);
        scene.settle();
        EXPECT_EQ(button->property("text").toString(), "保存一份");
        EXPECT_EQ(status->property("text").toString(), "本机共享 · 学习中心 → 我的作品");
    }
}

TEST(KeepPracticeView, AFailureShowsInTheAccentColourAndStaysUsable) {
    English language(true);
    platform::TemporaryFolder blocked("quillmar-blocked");
    // An ordinary file stands where a parent folder is needed, so creating PracticePieces below it
    // fails whatever rights the user has. The stream is a temporary and closes at the end of the
    // statement.
    std::ofstream(blocked.path() / "file") << "in the way";
    TestLibrary lib(blocked.path() / "file" / "PracticePieces");
    LessonAttempt3 attempt(Lesson3::listen);
    desk::testing::FakeDeskServices3 fakes;
    auto desk = attempt.desk("", fakes.services());
    Scene scene(QStringLiteral("KeepSheet.qml"), {{"desk", QVariant::fromValue<QObject*>(desk.get())}});
    auto* button = scene.find("practice.keep");
    auto* status = scene.find("practice.keep.status");
    click(scene, button);
    ASSERT_TRUE(wait([&] { return status->property("text").toString().startsWith("Could not save. Try again. "); }))
        << status->property("text").toString().toStdString();
    // Longer than the fixed prefix means that a reason follows it.
    EXPECT_GT(status->property("text").toString().size(), QStringLiteral("Could not save. Try again. ").size());
    // The reason after it is in the window's language too.
    const QString shown = status->property("text").toString();
    // The range 0x3000 to 0x9FFF takes in Chinese punctuation and the common Han characters, so
    // one untranslated word in the reason is enough to fail.
    EXPECT_FALSE(std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF; }))
        << shown.toStdString();
    auto* sheet = scene.find("sheet");
    auto* model = qobject_cast<KeepPracticeModel3*>(sheet->property("keeper").value<QObject*>());
    ASSERT_NE(model, nullptr);
    // A failed write must leave no trace of success: no saved score, no count, and a button ready
    // for another try.
    EXPECT_FALSE(model->savedScore());
    EXPECT_EQ(scene.root()->property("savedCount").toInt(), 0);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->property("text").toString(), "Save a copy");
    EXPECT_EQ(status->property("color").value<QColor>(), scene.root()->property("accent").value<QColor>());
    save(scene.grab(), "learning-keep-failure-en-classic");
}

TEST(PracticeShelfView, ListsOpensAndRefuses) {
    English language(true);
    TestLibrary lib;
    const LessonAttempt3 attempt(Lesson3::listen);
    lib.keep(attempt.baseline(), "First");
    // The title contains the separator used in file names, so it shows whether a title is cut at
    // its own dot.
    lib.keep(attempt.baseline(), "Second · with a dot");
    lib.keep(attempt.baseline(), "Third");
    Scene scene(QStringLiteral("ShelfSheet.qml"), {});
    auto* shelf = scene.find("shelf");
    ASSERT_NE(shelf, nullptr);
    auto* model = qobject_cast<PracticeShelfModel3*>(shelf->property("shelf").value<QObject*>());
    ASSERT_NE(model, nullptr);
    // The shelf lists its files on the io queue, so the count arrives some time after the scene is
    // built.
    ASSERT_TRUE(wait([&] { return model->count() == 3; }));
    EXPECT_EQ(model->label(), "My pieces · 3");
    auto* header = scene.find("learn.pieces.header");
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(scene.find("learn.pieces")->isVisible());
    EXPECT_EQ(anywhere(scene, "learn.pieces.row0"), nullptr) << "collapsed at first";
    click(scene, header);
    scene.settle();
    auto* first = scene.find("learn.pieces.row0");
    ASSERT_NE(first, nullptr);
    const QVariantList rows = model->rows();
    EXPECT_EQ(rows[0].toMap()["title"].toString(), "Third");
    EXPECT_EQ(rows[1].toMap()["title"].toString(), "Second · with a dot");
    // Newest first: the piece kept first, at second 0, ends up in the last row.
    EXPECT_EQ(rows[2].toMap()["date"].toString(), "2027-01-01 03.10.00");
    save(scene.grab(), "learning-shelf-en-classic");

    // Cancel clears the selection and opens nothing.
    click(scene, first);
    // The button and the selection are both awaited, since the click below needs the one and the
    // later check needs the other.
    ASSERT_TRUE(wait([&] { return anywhere(scene, "learn.pieces.cancel") && !model->selection().isEmpty(); }));
    scene.settle(300);
    save(scene.grab(), "learning-shelf-confirm-en-classic");
    click(scene, anywhere(scene, "learn.pieces.cancel"));
    ASSERT_TRUE(wait([&] { return model->selection().isEmpty(); }));
    scene.settle(300);
    EXPECT_TRUE(scene.root()->property("openedIds").toList().isEmpty());

    // Open in Studio: once, as a new project.
    click(scene, first);
    ASSERT_TRUE(wait([&] { return !model->selection().isEmpty(); }));
    scene.settle(300);
    click(scene, anywhere(scene, "learn.pieces.open"));
    ASSERT_TRUE(wait([&] { return scene.root()->property("openedIds").toList().size() == 1; }));
    // Leaves time for a second, unwanted opening to arrive before the size is checked again.
    scene.settle(100);
    const QString opened = scene.root()->property("openedIds").toList()[0].toString();
    EXPECT_EQ(scene.root()->property("openedIds").toList().size(), 1);
    // A kept piece opens under an id of its own, not the id of the score it was kept from.
    EXPECT_NE(opened.toStdString(), attempt.baseline().id.text());
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_TRUE(model->error().isEmpty());
}

TEST(PracticeShelfModel, RefusedReadAndLeavingDuringARead) {
    English language(true);
    TestLibrary lib;
    const LessonAttempt3 attempt(Lesson3::listen);
    lib.keep(attempt.baseline(), "Piece");
    PracticeShelfModel3 shelf;
    int opens = 0;
    shelf.open = [&](const document::Opus&) { ++opens; };
    shelf.appear();
    ASSERT_TRUE(wait([&] { return shelf.count() == 1; }));

    // No kept piece has this name, so the read is refused; the error is shown and the list keeps
    // its one entry.
    shelf.load(QString::fromStdString((lib.folder / "piece.JSON").string()));
    ASSERT_TRUE(wait([&] { return !shelf.reading(); }));
    EXPECT_EQ(shelf.error(), "Could not open this copy. The operation couldn't be completed.");
    EXPECT_EQ(shelf.count(), 1);

    const QString file = QString::fromStdString(shelf.files().front().string());
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // Holds the read in flight so that the second load and the departure both happen before its
    // result.
    lib.library->vault().io().async([gate] { gate.wait(); });
    shelf.load(file);
    EXPECT_TRUE(shelf.reading());
    // Starting a load clears the error left by the refused one.
    EXPECT_TRUE(shelf.error().isEmpty());
    shelf.load(file);  // ignored while reading
    shelf.disappear();
    release.set_value();
    ASSERT_TRUE(wait([&] { return !shelf.reading(); }));
    EXPECT_EQ(opens, 0) << "a piece read after the shelf left is dropped";

    // Coming back makes the same file open normally. A total of one also shows that neither
    // earlier load was delivered late.
    shelf.appear();
    shelf.load(file);
    ASSERT_TRUE(wait([&] { return !shelf.reading(); }));
    EXPECT_EQ(opens, 1);
}

// A stem is a stamp, a title and a tail joined by dots. From "2027-01-01 03.10.00 · A · B · 1A2B3"
// the first and last parts come off and "A · B" stays whole. A stem without that shape is its own
// title and has an empty date.
TEST(PracticeShelfModel, RowTitles) {
    struct Case {
        const char* stem;
        const char* title;
        const char* date;
    };
    const Case cases[] = {
        {"2027-01-01 03.10.00 · Piece · 1A2B3", "Piece", "2027-01-01 03.10.00"},
        {"2027-01-01 03.10.00 · A · B · 1A2B3", "A · B", "2027-01-01 03.10.00"},
        {"by hand · named", "by hand · named", ""},
        {"plain", "plain", ""},
    };
    for (const Case& c : cases) {
        const auto row = PracticeShelfModel3::rowTitle(QString::fromUtf8(c.stem));
        EXPECT_EQ(row.title, QString::fromUtf8(c.title)) << c.stem;
        EXPECT_EQ(row.date, QString::fromUtf8(c.date)) << c.stem;
    }
}

TEST(LearningScreens, BothViewsInBothLanguagesAndTwoSkins) {
    TestLibrary lib;
    const LessonAttempt3 attempt(Lesson3::listen);
    lib.keep(attempt.baseline(), "练习 · 四小节");
    lib.keep(attempt.baseline(), "Four-bar practice");
    for (bool english : {false, true}) {
        English language(english);
        for (const char* skin : {"classic", "rose"}) {
            const QString tag = QString::fromLatin1(english ? "en-" : "zh-") + QString::fromLatin1(skin);
            desk::testing::FakeDeskServices3 fakes;
            auto desk = attempt.desk("", fakes.services());
            Scene keep(QStringLiteral("KeepSheet.qml"),
                       {{"desk", QVariant::fromValue<QObject*>(desk.get())}, {"skin", QString::fromLatin1(skin)}});
            keep.settle(150);
            // More than four colours rules out a blank or single-coloured picture.
            EXPECT_GT(quillmar::testing::colours(keep.grab()), 4);
            save(keep.grab(), "learning-keep-" + tag);

            Scene shelf(QStringLiteral("ShelfSheet.qml"), {{"skin", QString::fromLatin1(skin)}});
            // The header is awaited because the shelf fills from the io queue after the scene is
            // built.
            ASSERT_TRUE(wait([&] { return shelf.find("learn.pieces.header") && shelf.find("learn.pieces.header")->isVisible(); }));
            click(shelf, shelf.find("learn.pieces.header"));
            shelf.settle(200);
            save(shelf.grab(), "learning-shelf-" + tag);
        }
    }
}

}  // namespace
}  // namespace quillmar::learning
