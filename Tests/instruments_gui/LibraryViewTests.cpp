/*
 * Drives two QML views as a user would, the instrument library and the sheet that inserts a
 * performance take, and checks that clicks reach the Studio or the desk behind them. A test opens
 * a Scene over the fixture's objects, changes something by click or through the view's C++ model,
 * lets the scene settle, then reads the model, the visible items and the song or score. The scene
 * gets raw pointers to the fixture's Studio and desk, so those must outlive it. The screenshot
 * tests walk through skins and languages and save a picture of every state.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <functional>
#include <memory>

#include "desk/Desk3.h"
#include "document/Opus.h"
#include "frame_gui/Scene.h"
#include "instruments/InstrumentLibrary.h"
#include "instruments/TakeInsert3.h"
#include "stage/SongEdits.h"
#include "stage/StageFixture.h"
#include "support/Looks.h"
#include "support/Screens.h"

namespace quillmar::instrument {
namespace {

using quillmar::testing::Scene;

// The ASSERTs leave only this helper: with a null or hidden item the failure is recorded, no click
// happens and the calling test goes on. The press lands on the item's centre, so a 40 by 20 item
// is hit at its own (20, 10). Enabled state is not checked, which lets a test click a disabled
// button on purpose. Settling at the end means the caller can read the effect at once.
void click(Scene& scene, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, centre.toPoint());
    scene.settle();
}

// The view hands out its C++ model as a QObject in the `library` property. A missing view, an
// empty property or an object of another type all end as null, so callers assert the result before
// using it.
InstrumentLibrary* libraryOf(Scene& scene) {
    auto* view = scene.find("InstrumentLibrary");
    return view ? qobject_cast<InstrumentLibrary*>(view->property("library").value<QObject*>()) : nullptr;
}

class LibraryView : public stage::testing::StageTest {
protected:
    // A fixture member, so it outlives the scenes that tests keep as locals and that point at it.
    std::unique_ptr<stage::Studio> studio = make();

    void SetUp() override {
        // One note on track 0, then instrument 30 switched on as an extra track. The tests count
        // on exactly this start: 30 is the row that can be removed, and `extraTracks` begins as
        // {30}.
        Song s = song({Note{.t = 0, .n = 60, .s = 0, .d = 4, .v = 90}});
        stage::toggle(s, 30);
        studio->setSong(s);
        // Opens the library as the Studio's current sheet, so that a test can tell an action that
        // closes it (the sheet becomes "") from one that leaves it open.
        studio->setSheet("library");
        studio->setEnMode(false);
    }
    // Builds a new library on the same Studio with every call. Song changes made through one scene
    // are therefore there for the next, while the skin is chosen anew.
    std::unique_ptr<Scene> show(const QString& skin = QStringLiteral("candy")) {
        return std::make_unique<Scene>(QStringLiteral("Library.qml"),
                                       QVariantMap{{QStringLiteral("stage"), QVariant::fromValue<QObject*>(studio.get())},
                                                   {QStringLiteral("skinName"), skin}});
    }
};

TEST_F(LibraryView, ChipsSearchAndRowsDriveTheStage) {
    auto scene = show();
    auto* lib = libraryOf(*scene);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->rowModel().rowCount(), 107);
    auto* list = scene->find<QQuickItem>("library.list");
    ASSERT_NE(list, nullptr);

    // Scrolled down, a filter change returns the list to its top.
    list->setProperty("contentY", 900);
    scene->settle();
    click(*scene, scene->find("library.used"));
    EXPECT_EQ(lib->filter(), "@used");
    // The top of a Qt list is `originY`, which can move away from 0 when the rows change, so the
    // position is compared with that and not with 0.
    EXPECT_NEAR(list->property("contentY").toDouble(), list->property("originY").toDouble(), 1);

    // Pianos empties the search.
    lib->setSearch("风琴");
    click(*scene, scene->find("library.pianos"));
    EXPECT_EQ(lib->filter(), "@piano");
    EXPECT_EQ(lib->search(), "");
    EXPECT_TRUE(scene->find("library.pianoHint")->isVisible());

    // An instrument not in the song: its lit Add adds it and closes the library.
    lib->setFilter("");
    lib->setSearch("Oboe");
    scene->settle();
    click(*scene, scene->find("library.main.14"));
    // The order is that of adding, not of number: 30 from SetUp comes first and the new 14 is
    // appended.
    EXPECT_EQ(studio->song().extraTracks, (std::vector<std::int64_t>{30, 14}));
    EXPECT_EQ(studio->track(), 14);
    EXPECT_EQ(studio->sheet(), "");
}

// Filter and search are both set, so the button must clear both to bring the list back.
TEST_F(LibraryView, EmptyStateShowsAllAgain) {
    auto scene = show();
    auto* lib = libraryOf(*scene);
    ASSERT_NE(lib, nullptr);
    lib->setFilter("铜管");
    lib->setSearch("zzz");
    scene->settle();
    EXPECT_TRUE(scene->find("library.empty")->isVisible());
    EXPECT_FALSE(scene->find("library.list")->isVisible());
    click(*scene, scene->find("library.showAll"));
    EXPECT_EQ(lib->filter(), "");
    EXPECT_EQ(lib->search(), "");
    EXPECT_FALSE(scene->find("library.empty")->isVisible());
}

TEST_F(LibraryView, RemovalAsksFirst) {
    auto scene = show();
    auto* lib = libraryOf(*scene);
    ASSERT_NE(lib, nullptr);
    lib->setFilter("@used");
    scene->settle();
    click(*scene, scene->find("library.remove.30"));
    // The click only records 30 as the removal being asked about. The song must still hold it
    // until the question is answered.
    EXPECT_EQ(lib->removal(), std::optional<std::int64_t>(30));
    EXPECT_EQ(studio->song().extraTracks, (std::vector<std::int64_t>{30}));
    auto* remove = scene->view().rootObject()->findChild<QObject*>(QStringLiteral("library.removal.remove"));
    ASSERT_NE(remove, nullptr);
    // Raises the button's `clicked` signal by name, which runs its handler without a mouse
    // position.
    QMetaObject::invokeMethod(remove, "clicked");
    scene->settle(300);
    // 30 was the sole extra track, so confirming leaves the list empty. The question is closed as
    // well, but the library stays open, unlike after Add.
    EXPECT_TRUE(studio->song().extraTracks.empty());
    EXPECT_FALSE(lib->removal());
    EXPECT_EQ(studio->sheet(), "library");
}

// A skin chosen while the library is shown reaches all of it (background, sections, rows, search field):
// it looks as a library opened in that skin, light in the light skins.
TEST_F(LibraryView, ASkinChosenWhileShownRecoloursTheWholeLibrary) {
    // By the light skins named below, the first two changes go from dark to light, the third stays
    // dark and the last goes from light to dark.
    const std::pair<const char*, const char*> changes[] = {
        {"classic", "sky"}, {"candy", "rose"}, {"mint", "candyGreen"}, {"sky", "classic"}};
    for (auto [from, to] : changes) {
        auto switched = show(QString::fromLatin1(from));
        // Only the property of the living scene changes, nothing is rebuilt. The switched and the
        // fresh scene then get the same 300 wait, so they are compared at the same point.
        switched->root()->setProperty("skinName", QString::fromLatin1(to));
        switched->settle(300);
        const QImage after = switched->grab();
        auto fresh = show(QString::fromLatin1(to));
        fresh->settle(300);
        const QImage expected = fresh->grab();
        const double share = testing::changedShare(after, expected);
        EXPECT_LT(share, 0.001) << from << " → " << to;
        // The pictures are written only on a mismatch. Every target skin occurs once in the table,
        // so no pair overwrites another's files.
        if (share >= 0.001) {
            testing::save(after, QStringLiteral("library-switched-%1-%2").arg(from, to));
            testing::save(expected, QStringLiteral("library-fresh-%1").arg(to));
        }
        // The panel's own fill, under the header, is the skin's: light in a light skin.
        auto* title = switched->find("library.title");
        ASSERT_NE(title, nullptr);
        // The negative offset samples up and left of the title, to read the panel behind it and
        // not a letter.
        const QColor fill = switched->pixel(title, QPointF(-12, -6));
        const bool light = std::string_view(to) == "sky" || std::string_view(to) == "rose";
        EXPECT_EQ(fill.lightness() > 180, light) << to << " " << fill.name().toStdString();
    }
}

// Each language shows only its own texts, also after a switch while the library is shown.
TEST_F(LibraryView, EachLanguageShowsItsOwnTextsAlsoAfterASwitch) {
    for (bool english : {false, true}) {
        // Starts in the other language, so the change further down always switches into `english`.
        // The language lives in two places, the shared StudioLanguage and the Studio's own mode,
        // and both are set together each time.
        frame::StudioLanguage::shared().setEnglish(!english);
        studio->setEnMode(!english);
        auto switched = show(QStringLiteral("sky"));
        frame::StudioLanguage::shared().setEnglish(english);
        studio->setEnMode(english);
        switched->settle(200);
        const QStringList after = testing::visibleTexts(switched->root());
        // Comparing with an empty list, rather than checking a count, makes a failure print the
        // texts that are in the wrong language.
        EXPECT_EQ(testing::utf8(testing::foreignTexts(after, english)), std::vector<std::string>())
            << (english ? "English" : "Chinese");
        // A library opened in the target language is the reference: whatever it shows must also be
        // among the texts of the switched one.
        auto fresh = show(QStringLiteral("sky"));
        EXPECT_EQ(testing::utf8(testing::missing(testing::visibleTexts(fresh->root()), after)), std::vector<std::string>());
    }
    // StudioLanguage is shared by the whole process, so it is put back for the tests that run
    // later.
    frame::StudioLanguage::shared().setEnglish(false);
    studio->setEnMode(false);
}

TEST_F(LibraryView, Screenshots) {
    // `arrange` brings a freshly opened library into the state to picture. Five shots in three
    // skins and two languages give 30 images.
    struct Shot {
        const char* name;
        std::function<void(InstrumentLibrary&)> arrange;
    };
    const std::vector<Shot> shots{
        {"all", [](InstrumentLibrary&) {}},
        {"keys", [](InstrumentLibrary& l) { l.setSearch("keys"); }},
        {"pianos", [](InstrumentLibrary& l) { l.showPianos(); }},
        {"empty", [](InstrumentLibrary& l) { l.setSearch("没有这种乐器"); }},
        {"removal", [](InstrumentLibrary& l) {
             l.setFilter("@used");
             l.askRemoval(30);
         }},
    };
    for (const char* skin : {"classic", "candy", "sky"}) {
        for (bool english : {false, true}) {
            // Has to be a named object: it lives until this pass of the loop ends, where an
            // unnamed temporary would be gone before the first shot.
            const testing::English language(english);
            studio->setEnMode(english);
            studio->setSilent(std::string_view(skin) == "sky");
            for (const auto& shot : shots) {
                auto scene = show(QString::fromLatin1(skin));
                auto* lib = libraryOf(*scene);
                ASSERT_NE(lib, nullptr);
                shot.arrange(*lib);
                scene->settle(250);
                const QImage image = scene->grab();
                // More than 20 colours rules out a blank or single-coloured grab. How the picture
                // looks is not judged here.
                EXPECT_GT(testing::colours(image), 20) << shot.name;
                testing::save(image, QStringLiteral("library-%1-%2-%3")
                                         .arg(QString::fromLatin1(shot.name), QString::fromLatin1(skin),
                                              english ? QStringLiteral("en") : QStringLiteral("zh")));
                lib->dismissRemoval();
            }
        }
    }
    studio->setSilent(false);
}

// ---- The take sheet -------------------------------------------------------------------------------------

class TakeView : public stage::testing::StageTest {
public:
    std::unique_ptr<stage::Studio> studio = make();
    // Public, because the stale shot reaches it through a TakeView reference, which a protected
    // member would not allow from the test's derived class.
    std::shared_ptr<desk::Desk3> desk = desk::Desk3::exercise(document::Opus());

    void SetUp() override {
        studio->setDesk(desk);
        studio->setProducing(true);
        studio->setEnMode(false);
        stage::PerformanceTake3 take;
        take.bpm = 118;
        // Copies a part of a default Opus so that fields not set here keep sensible values. The
        // fresh ids below keep the take's parts and notes apart from those already on the desk.
        document::Part3 piano = document::Opus().parts.get().front();
        piano.id = Uuid::make();
        piano.notes = std::vector<document::Tone3>{{.id = Uuid::make(), .start = 0, .duration = 1},
                                                   {.id = Uuid::make(), .start = 1, .duration = 1},
                                                   {.id = Uuid::make(), .start = 2, .duration = 1}};
        take.parts.push_back(piano);
        // Starts as a copy of the piano part, so the id must be replaced and the notes emptied.
        // Otherwise both parts would share an id and the voice would carry the three piano notes
        // beside its clip.
        document::Part3 voice = piano;
        voice.id = Uuid::make();
        voice.name = "人声";
        voice.instrument = 4;
        voice.notes = std::vector<document::Tone3>{};
        voice.clips = std::vector<document::Clip3>{document::Clip3{
            .id = Uuid::make(), .name = "人声", .audio = Bytes(stage::testing::toneWave(10)), .duration = 2.25}};
        take.parts.push_back(voice);
        studio->setLastTake(take);
        // Puts the desk's cursor at 6, the start that the sheet must offer when it opens.
        desk->seek(6);
    }
    std::unique_ptr<Scene> show(const QString& skin = QStringLiteral("candy")) {
        return std::make_unique<Scene>(
            QStringLiteral("Take.qml"),
            QVariantMap{{QStringLiteral("stage"), QVariant::fromValue<QObject*>(studio.get())},
                        {QStringLiteral("desk"), QVariant::fromValue<QObject*>(desk.get())},
                        {QStringLiteral("skinName"), skin}});
    }
    static TakeInsert3* sheetOf(Scene& scene) {
        auto* view = scene.find("TakeInsert3");
        return view ? qobject_cast<TakeInsert3*>(view->property("sheet").value<QObject*>()) : nullptr;
    }
};

TEST_F(TakeView, AddInsertsOnceAndDismisses) {
    auto scene = show();
    auto* sheet = sheetOf(*scene);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->hasTake());
    EXPECT_DOUBLE_EQ(sheet->start(), 6);
    const auto parts = desk->session().current().score.parts.get().size();
    click(*scene, scene->find("take.add"));
    // The take has two parts, piano and voice, and one click inserts both.
    EXPECT_EQ(desk->session().current().score.parts.get().size(), parts + 2);
    EXPECT_EQ(scene->root()->property("dismissals").toInt(), 1);
    EXPECT_FALSE(scene->find("take.add")->isEnabled());
    // The button is still visible but disabled now, so this second click must neither insert the
    // parts again nor change the count.
    click(*scene, scene->find("take.add"));
    EXPECT_EQ(desk->session().current().score.parts.get().size(), parts + 2);
}

TEST_F(TakeView, EscapeClosesWithoutChanges) {
    auto scene = show();
    // `auto` makes a copy here, so later changes on the desk could not alter the value compared at
    // the end.
    const auto before = desk->session().current().score;
    // A key press goes to whatever has focus in the window, so the window is activated and settled
    // before Escape is sent.
    scene->view().requestActivate();
    scene->settle();
    QTest::keyClick(&scene->view(), Qt::Key_Escape);
    scene->settle();
    EXPECT_EQ(scene->root()->property("dismissals").toInt(), 1);
    EXPECT_EQ(desk->session().current().score, before);
}

TEST_F(TakeView, Screenshots) {
    struct Shot {
        const char* name;
        std::function<void(TakeView&, TakeInsert3&)> arrange;
    };
    const std::vector<Shot> shots{
        {"cursor", [](TakeView&, TakeInsert3&) {}},
        {"bar", [](TakeView&, TakeInsert3& s) {
             s.setByBar(true);
             s.step(2);
         }},
        {"stale", [](TakeView& t, TakeInsert3&) {
             // Edits a copy of the score and installs it while the sheet is open, so the desk no
             // longer holds the score that the sheet was opened on.
             auto changed = t.desk->session().current().score;
             changed.parts.edit().front().solo = true;
             t.desk->install(changed);
         }},
    };
    for (const char* skin : {"classic", "candy", "sky"}) {
        for (bool english : {false, true}) {
            const testing::English language(english);
            studio->setEnMode(english);
            for (const auto& shot : shots) {
                auto scene = show(QString::fromLatin1(skin));
                auto* sheet = sheetOf(*scene);
                ASSERT_NE(sheet, nullptr);
                shot.arrange(*this, *sheet);
                scene->settle(200);
                const QImage image = scene->grab();
                EXPECT_GT(testing::colours(image), 20) << shot.name;
                testing::save(image, QStringLiteral("take-%1-%2-%3")
                                         .arg(QString::fromLatin1(shot.name), QString::fromLatin1(skin),
                                              english ? QStringLiteral("en") : QStringLiteral("zh")));
                // Undoes the stale shot's install, so the next language and skin begin with the
                // unchanged score.
                if (std::string_view(shot.name) == "stale") desk->history(false);
            }
        }
    }
}

}  // namespace
}  // namespace quillmar::instrument
