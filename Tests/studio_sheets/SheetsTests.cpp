// The studio window's sheets and cards with the real panels the program registers, used as a person does:
// opened from the window's own buttons and menus, driven by clicks and keys on the window, checked in the
// project. A QML warning fails the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Song.h"
#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"
#include "frame/StudioLanguage.h"
#include "frame/VelunApp.h"
#include "frame/WindowShell3.h"
#include "instruments/TakeInsert3.h"
#include "platform/defaults/Defaults.h"
#include "stage/PerformanceTake3.h"
#include "stage/Studio.h"
#include "window/StudioView3.h"
#include "support/EventLoop.h"
#include "support/LanguageWalk.h"
#include "support/Looks.h"
#include "support/QmlWarnings.h"
#include "support/StudioWindow.h"
#include "support/Patience.h"

using namespace quillmar;

namespace {

QQuickItem* search(QQuickItem* item, const QString& name) {
    if (item->objectName() == name && item->isVisible()) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name)) return found;
    return nullptr;
}

void every(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
    visit(item);
    for (QQuickItem* child : item->childItems()) every(child, visit);
}

void settle(int ms = 250) {
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

}  // namespace

class StudioSheets : public ::testing::Test, public test::StudioWindowParts {
public:
    void SetUp() override {
        before = frame::StudioLanguage::shared().english();
        frame::StudioLanguage::shared().setEnglish(true);
        ASSERT_NO_FATAL_FAILURE(openStudio(QSize(1380, 900)));
        stage = view->studio();
        ASSERT_TRUE(stage);
        stage->setEnMode(true);
        settle();
    }
    void TearDown() override {
        app.reset();
        frame::StudioLanguage::shared().setEnglish(before);
    }

    QQuickItem* find(const char* name) const { return search(window->contentItem(), QString::fromLatin1(name)); }
    QQuickItem* request(const QString& value) const {
        QQuickItem* found = nullptr;
        every(window->contentItem(), [&](QQuickItem* i) {
            if (!found && i->isVisible() && i->property("request").toString() == value) found = i;
        });
        return found;
    }
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
    instrument::TakeInsert3* takeSheet() const {
        QQuickItem* panel = find("TakeInsert3");
        return panel ? qobject_cast<instrument::TakeInsert3*>(panel->property("sheet").value<QObject*>()) : nullptr;
    }
    std::vector<QString> texts(QQuickItem* in) const {
        std::vector<QString> out;
        every(in, [&](QQuickItem* i) {
            if (i->isVisible() && i->metaObject()->indexOfProperty("text") >= 0) out.push_back(i->property("text").toString());
        });
        return out;
    }
    bool shows(QQuickItem* in, const QString& text) const {
        for (const QString& t : texts(in))
            if (t == text) return true;
        return false;
    }

    // A take played on the stage: four piano notes from the start of the stage's pass, and two on the
    // stage's second track when it has one.
    stage::PerformanceTake3 played() const {
        const Song& song = stage->song();
        const auto tracks = song.tracks();
        std::vector<Note> events;
        for (std::int64_t i = 0; i < 4; ++i) events.push_back(Note{.t = tracks.front(), .n = 60 + i, .s = 4 * i, .d = 4});
        if (tracks.size() > 1 && tracks[1] != 4)
            for (std::int64_t i = 0; i < 2; ++i) events.push_back(Note{.t = tracks[1], .n = 48 + i, .s = 8 * i, .d = 8});
        auto take = stage::PerformanceTake3::make(song, events, 0, 0);
        EXPECT_TRUE(take);
        return take.value_or(stage::PerformanceTake3{});
    }

    test::AnyWarningFails anyWarning;
    bool before = false;
    stage::Studio* stage = nullptr;
};

// The take sheet opened from the footer and from the project menu shows the take and inserts it, at the
// cursor and at a chosen bar, as one undo step.
TEST_F(StudioSheets, TheTakeSheetShowsTheTakeAndInsertsItAsOneStep) {
    struct Case {
        const char* name;
        std::function<void(StudioSheets&)> open;
        int bar;  // -1: at the cursor
    };
    const std::vector<Case> cases{
        {"footer, at the cursor", [](StudioSheets& t) { t.click(t.find("studio.take")); }, -1},
        {"project menu, at bar 3",
         [](StudioSheets& t) {
             t.click(t.find("studio.project"));
             QQuickItem* entry = t.request(QStringLiteral("tool:take"));
             ASSERT_TRUE(entry);
             EXPECT_EQ(entry->property("text").toString(), "Insert take on new tracks");
             t.click(entry);
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desk->seek(6);
        const stage::PerformanceTake3 take = played();
        ASSERT_FALSE(take.parts.empty());
        stage->setLastTake(take);
        settle();
        const document::Opus project = desk->session().current().score;
        const std::size_t steps = desk->session().commands().ledger.past.size();

        c.open(*this);
        settle(400);
        ASSERT_EQ(desk->sheet(), desk::Sheet3::take);
        ASSERT_TRUE(modalShown());
        QQuickItem* panel = find("TakeInsert3");
        ASSERT_TRUE(panel);
        instrument::TakeInsert3* sheet = takeSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->hasTake());
        EXPECT_FALSE(sheet->stale());
        EXPECT_GT(panel->width(), 300);
        EXPECT_GT(panel->height(), 300);
        // What the person sees: every track of the take with its note count, and the position.
        for (const auto& part : take.parts) {
            const auto n = part.notes.get().size();
            EXPECT_TRUE(shows(panel, QStringLiteral("%1 notes").arg(n))) << part.name;
        }
        const document::BeatClock3 clock(project.bars);
        EXPECT_TRUE(shows(panel, QString::asprintf("Bar %d · %.2f s", int(clock.index(6)) + 1, clock.seconds(6))));
        EXPECT_TRUE(find("take.add")->isEnabled());
        QDir().mkpath(QStringLiteral(QUILLMAR_SCREENS));
        window->grabWindow().save(QStringLiteral(QUILLMAR_SCREENS "/studio-take-sheet-%1.png").arg(c.bar < 0 ? "cursor" : "bar"));

        double start = 6;
        if (c.bar >= 0) {
            click(find("take.barStart"));
            for (int b = desk->bar(); b < c.bar; ++b) click(find("take.barUp"));
            EXPECT_EQ(sheet->bar(), c.bar);
            EXPECT_TRUE(shows(panel, QStringLiteral("Bar %1").arg(c.bar + 1)));
            start = document::BeatClock3(project.bars).beats()[std::size_t(c.bar)];
        }
        click(find("take.add"));
        settle(400);

        EXPECT_EQ(desk->sheet(), std::nullopt);
        EXPECT_FALSE(modalShown());
        const auto& after = desk->session().current().score;
        ASSERT_EQ(after.parts->size(), project.parts->size() + take.parts.size());
        for (std::size_t i = 0; i < take.parts.size(); ++i) {
            const auto& added = (*after.parts)[project.parts->size() + i];
            const auto& played = take.parts[i];
            ASSERT_EQ(added.notes->size(), played.notes->size());
            for (std::size_t k = 0; k < played.notes->size(); ++k) {
                EXPECT_DOUBLE_EQ((*added.notes)[k].start, (*played.notes)[k].start + start);
                EXPECT_EQ((*added.notes)[k].pitch, (*played.notes)[k].pitch);
            }
        }
        EXPECT_EQ(desk->session().commands().ledger.past.size(), steps + 1);
        EXPECT_FALSE(stage->lastTake());

        desk->history(false);
        settle();
        EXPECT_EQ(desk->session().current().score, project);
    }
}

// Every sheet and card the window shows closes on Escape, and the keyboard is the window's again.
TEST_F(StudioSheets, EscapeClosesEverySheetAndCard) {
    // The sheet's own item: the rig sheet, the card, or the modal sheet's content.
    const auto body = [&](desk::Sheet3 sheet) -> QQuickItem* {
        switch (sheet) {
            case desk::Sheet3::rig: return find("RigSheet3");
            case desk::Sheet3::strudel: return find("StrudelPanel3");
            case desk::Sheet3::script:
            case desk::Sheet3::versions:
            case desk::Sheet3::loop:
            case desk::Sheet3::learn:
            case desk::Sheet3::tools: return find("studio.card");
            default: {
                QObject* modal = find("studioView3")->findChild<QObject*>(QStringLiteral("studio.modal"));
                return modalShown() ? modal->property("contentItem").value<QQuickItem*>() : nullptr;
            }
        }
    };
    const auto shown = [&](desk::Sheet3 sheet) { return body(sheet) != nullptr; };
    // A person types into the sheet's first field, when it has one, before pressing Escape.
    const auto typeInto = [&](QQuickItem* in) {
        QQuickItem* field = nullptr;
        every(in, [&](QQuickItem* i) {
            if (!field && i->isVisible() && i->isEnabled() && i->metaObject()->indexOfProperty("cursorPosition") >= 0 &&
                !i->property("readOnly").toBool())
                field = i;
        });
        if (!field) return;
        field->forceActiveFocus();
        settle();
        QTest::keyClick(window, Qt::Key_A);
        settle();
    };
    struct Case {
        desk::Sheet3 sheet;
        bool take = false;
    };
    std::vector<Case> cases;
    for (desk::Sheet3 s : desk::allSheets) cases.push_back({s});
    cases.push_back({desk::Sheet3::take, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(desk::raw(c.sheet)) + (c.take ? " with a take" : ""));
        stage->setLastTake(c.take ? std::optional(played()) : std::nullopt);
        const document::Opus project = desk->session().current().score;
        desk->setSheet(c.sheet);
        settle(500);
        ASSERT_EQ(desk->sheet(), c.sheet);
        ASSERT_TRUE(shown(c.sheet));
        if (c.take) {
            ASSERT_TRUE(takeSheet() && takeSheet()->hasTake());
        }

        for (bool typed : {false, true}) {
            SCOPED_TRACE(typed ? "after typing into it" : "as it opened");
            if (typed) {
                desk->setSheet(c.sheet);
                settle(500);
                ASSERT_TRUE(shown(c.sheet));
                typeInto(body(c.sheet));
            }
            QTest::keyClick(window, Qt::Key_Escape);
            settle(500);
            EXPECT_EQ(desk->sheet(), std::nullopt);
            EXPECT_FALSE(shown(c.sheet));
            EXPECT_EQ(desk->session().current().score, project);
            // The keyboard is the window's again: its shortcut for the tool directory answers.
            EXPECT_EQ(QGuiApplication::focusWindow(), window);
            QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
            settle(400);
            EXPECT_EQ(desk->sheet(), desk::Sheet3::tools);
            desk->setSheet(std::nullopt);
            settle();
        }
    }
}

// The settings window closes on Escape and hands the keyboard back to the studio window.
TEST_F(StudioSheets, EscapeClosesTheSettingsWindow) {
    view->perform(QStringLiteral("tool:settings"));
    settle(400);
    QQuickWindow* settings = app->settingsWindow();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(settings->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings, quillmar::testing::patience));
    // An open list in the window takes the first Escape for itself.
    QQuickItem* language = search(settings->contentItem(), QStringLiteral("settings.language"));
    ASSERT_TRUE(language);
    QTest::mouseClick(settings, Qt::LeftButton, {},
                      language->mapToScene(QPointF(language->width() / 2, language->height() / 2)).toPoint());
    settle(400);
    QObject* list = language->property("popup").value<QObject*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->property("visible").toBool());
    QTest::keyClick(settings, Qt::Key_Escape);
    settle(400);
    EXPECT_FALSE(list->property("visible").toBool());
    EXPECT_TRUE(settings->isVisible());

    QTest::keyClick(settings, Qt::Key_Escape);
    settle(400);
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window, quillmar::testing::patience));
    EXPECT_EQ(QGuiApplication::focusWindow(), window);
}

// Escape never throws away what the recording sheet holds: while it is busy the sheet stays.
TEST_F(StudioSheets, EscapeLeavesABusyRecordingSheetOpen) {
    desk->setSheet(desk::Sheet3::capture);
    settle(500);
    ASSERT_TRUE(modalShown());
    QQuickItem* sheet = find("CapturePanel3");
    ASSERT_TRUE(sheet);
    QObject* panel = sheet->property("panel").value<QObject*>();
    ASSERT_TRUE(panel);
    panel->setProperty("phraseBusy", true);
    settle();
    QTest::keyClick(window, Qt::Key_Escape);
    settle(400);
    EXPECT_EQ(desk->sheet(), desk::Sheet3::capture);
    EXPECT_TRUE(modalShown());

    panel->setProperty("phraseBusy", false);
    settle();
    QTest::keyClick(window, Qt::Key_Escape);
    settle(400);
    EXPECT_EQ(desk->sheet(), std::nullopt);
    EXPECT_FALSE(modalShown());
}

// In the settings sheet, as in the settings window, an open list takes the first Escape for itself.
TEST_F(StudioSheets, AnOpenListInASheetTakesTheFirstEscape) {
    desk->setSheet(desk::Sheet3::preferences);
    settle(500);
    ASSERT_TRUE(modalShown());
    QQuickItem* language = find("settings.language");
    ASSERT_TRUE(language);
    click(language);
    settle(300);
    QObject* list = language->property("popup").value<QObject*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->property("visible").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    settle(400);
    EXPECT_FALSE(list->property("visible").toBool());
    EXPECT_EQ(desk->sheet(), desk::Sheet3::preferences);

    QTest::keyClick(window, Qt::Key_Escape);
    settle(400);
    EXPECT_EQ(desk->sheet(), std::nullopt);
}

// The learning card shows the learning centre itself, started from the window: the related lesson of the
// track the desk means, Escape guarded by the centre when the duet has unsaved work, and a kept duet
// opened from the centre becoming the studio's project.
TEST_F(StudioSheets, TheLearningCardShowsTheCentreAndOpensAKeptDuetInTheStudio) {
    document::Opus project = desk->session().current().score;
    auto& parts = project.parts.edit();
    parts.resize(1);
    parts[0].instrument = 1;
    desk->install(project);
    desk->setFocus(Uuid());
    desk->setTab(5);
    settle();
    desk->setSheet(desk::Sheet3::learn);
    settle(500);
    QQuickItem* centre = find("LearningPath3");
    ASSERT_TRUE(centre);
    EXPECT_FALSE(find("placeholder.title"));
    auto* model = centre->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->property("related").toString(), "pedals");
    EXPECT_EQ(model->property("device").toString(), desk->deviceValue());
    EXPECT_TRUE(find("PracticeShelf3"));

    click(find("learn.duet"));
    ASSERT_TRUE(find("DuetView3"));
    click(find("duet.quiet"));
    click(find("duet.pick.65"));
    QTest::keyClick(window, Qt::Key_Escape);
    settle(400);
    EXPECT_EQ(desk->sheet(), desk::Sheet3::learn);
    ASSERT_TRUE(find("learn.unsaved.keep"));
    click(find("learn.unsaved.keep"));
    EXPECT_EQ(desk->sheet(), desk::Sheet3::learn);

    click(find("duet.next"));
    click(find("duet.pick.60"));
    click(find("duet.next"));
    click(find("practice.keep"));
    ASSERT_TRUE(quillmar::testing::spin([&] { return find("duet.open") != nullptr; }, std::chrono::milliseconds(5000)));
    ASSERT_FALSE(view->learningBase().isEmpty());
    click(find("duet.open"));
    ASSERT_TRUE(find("duet.confirmOpen.open"));
    click(find("duet.confirmOpen.open"));
    // The card closes, the open project is kept as a version, and the duet becomes the project.
    EXPECT_EQ(desk->sheet(), std::nullopt);
    ASSERT_TRUE(quillmar::testing::spin([&] { return desk->session().current().score.title == "A little duet"; },
                                        std::chrono::milliseconds(5000)));
    EXPECT_EQ(desk->error(), "");
    const auto& opened = *desk->session().current().score.parts;
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].name, "Guzheng · Reply");
}

// Ear practice from the learning centre is the window's own way there: the card closes and the stage
// opens its practice.
TEST_F(StudioSheets, EarPracticeFromTheLearningCentreLeavesThroughTheWindow) {
    desk->setSheet(desk::Sheet3::learn);
    settle(500);
    ASSERT_TRUE(find("LearningPath3"));
    ASSERT_TRUE(view->earPracticeOffered());
    ASSERT_TRUE(find("learn.ear"));
    click(find("learn.ear"));
    settle(500);
    EXPECT_EQ(desk->sheet(), std::nullopt);
    EXPECT_FALSE(find("LearningPath3"));
    EXPECT_TRUE(stage->practice() != nullptr);
}

// Every sheet and card speaks the window's language alone: opened in Chinese it shows no English text,
// opened in English no Chinese, beyond the fixed labels that stand in both languages.
TEST_F(StudioSheets, EverySheetSpeaksTheWindowsLanguageAlone) {
    // The language switch's own labels, code (the pattern language's functions, the script and pattern
    // in their editors) and the name of the example plug-in.
    QSet<QString> fixed{QStringLiteral("中文"),   QStringLiteral("English"), QStringLiteral("note"),
                        QStringLiteral("sound"),  QStringLiteral("stack"),   QStringLiteral("setcpm"),
                        QStringLiteral("setcpm(30);\n"), QStringLiteral("note(\"c4 e4 g4\")"),
                        QStringLiteral("sound(\"bd ~ sd ~\")"), QStringLiteral("stack(note(\"c4 e4\"), s(\"bd hh\"))"),
                        QStringLiteral("s(\"bd sd hh*2 sd\")"), QStringLiteral("试听内置示例 · Chamber Pulse")};
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        frame::StudioLanguage::shared().setEnglish(english);
        stage->setEnMode(english);
        settle();
        for (desk::Sheet3 sheet : desk::allSheets) {
            SCOPED_TRACE(std::string(desk::raw(sheet)));
            desk->setSheet(sheet);
            settle(500);
            ASSERT_EQ(desk->sheet(), sheet);
            std::vector<quillmar::testing::ShownText> shown;
            quillmar::testing::walkItems(window->contentItem(), shown);
            quillmar::testing::walkMenus(window, shown);
            QStringList all;
            for (const auto& s : shown)
                if (!s.text.startsWith(QStringLiteral("//"))) all.push_back(s.text);  // a script's own text
            all.removeDuplicates();
            for (const QString& w : quillmar::testing::foreignTexts(all, english, fixed)) ADD_FAILURE() << w.toStdString();
            desk->setSheet(std::nullopt);
            settle();
        }
    }
}
