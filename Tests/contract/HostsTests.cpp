// Every registered view as the program's own hosts make it, walked in the real studio window: the dock,
// the arrangements, the cards, the modal sheets, the two workspaces, the settings window and the
// performance desk with its stage modes, sheets, classic panel and toolbar popover. A host that hands a
// view a property it does not declare, a declaration its view lacks and any QML warning fail (the gate).
#include <gtest/gtest.h>

#include <QDir>
#include <QRectF>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "desk/Desk3.h"
#include "desk/Sheet3.h"
#include "document/Opus.h"
#include "frame/StudioLanguage.h"
#include "frame/VelunApp.h"
#include "frame/ViewRegistry3.h"
#include "platform/defaults/Defaults.h"
#include "stage/DemoSongs.h"
#include "stage/Studio.h"
#include "window/StudioView3.h"
#include "window/WindowRoot3.h"
#include "support/LanguageWalk.h"
#include "support/Screens.h"
#include "support/StudioWindow.h"
#include "transcription/Support.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

QQuickItem* search(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name)) return found;
    return nullptr;
}

std::string list(const QStringList& names) { return names.join(QStringLiteral("\n")).toStdString(); }

}  // namespace

class Hosts : public ::testing::TestWithParam<bool>, protected test::StudioWindowParts {
protected:
    void SetUp() override {
        ViewRegistry3::shared().clearMade();
        before = StudioLanguage::shared().english();
        StudioLanguage::shared().setEnglish(GetParam());
        openStudio(QSize(1380, 900));
    }
    void TearDown() override {
        app.reset();
        StudioLanguage::shared().setEnglish(before);
    }
    QQuickItem* find(const char* name) const { return search(window->contentItem(), QString::fromLatin1(name)); }
    // Lets the studio window take in a change: `ms` for what the change starts, then a frame drawn after
    // that, however long a busy machine takes to draw it, so the views it makes are there.
    void settle(int ms = 250) {
        QTest::qWait(ms);
        // Counted on the render thread, which may still be in the slot as it is disconnected.
        auto frames = std::make_shared<std::atomic<int>>(0);
        const auto counting = QObject::connect(window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; },
                                               Qt::DirectConnection);
        window->update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frames->load() > 0; }, 30'000)) << "the window drew no frame";
        QObject::disconnect(counting);
        QCoreApplication::processEvents();
    }
    // Every pair of `expected` ("host/view") was made through its host.
    void expectMade(const QStringList& expected) const {
        const QStringList made = ViewRegistry3::shared().made();
        for (const QString& pair : expected) EXPECT_TRUE(made.contains(pair)) << pair.toStdString() << " not in\n" << list(made);
    }

    // What the window shows now, read as a person reads numbers: a raw float, or a spin box's number
    // repeated beside it, is kept with where it was seen.
    void look(const std::string& where) {
        QStringList raw, twice;
        quillmar::testing::rawFloats(window->contentItem(), raw);
        quillmar::testing::numbersTwice(window->contentItem(), twice);
        for (const QString& text : raw) misread.insert(where + ": raw float \"" + text.toStdString() + "\"");
        for (const QString& text : twice) misread.insert(where + ": shown twice \"" + text.toStdString() + "\"");
    }
    void expectNumbersReadable() const {
        std::string all;
        for (const std::string& line : misread) all += line + "\n";
        EXPECT_TRUE(misread.empty()) << all;
    }

    bool before = false;
    std::set<std::string> misread;
};

TEST_P(Hosts, TheStudioWindowsHostsMakeEveryViewTheyNameWithItsDeclaredProperties) {
    desk->install(document::Opus::from(stage::canon()));
    settle();
    // The dock's eight tabs and the master panel.
    for (int tab = 0; tab <= 7; ++tab) {
        desk->setTab(tab);
        settle();
        look("tab " + std::to_string(tab));
    }
    // Both arrangements.
    window->resize(1380, 520);
    settle(400);
    window->resize(1380, 900);
    settle(400);
    // The cards, the modal sheets and the two workspaces.
    for (desk::Sheet3 sheet : desk::allSheets) {
        SCOPED_TRACE(std::string(desk::raw(sheet)));
        desk->setSheet(sheet);
        settle(350);
        look(std::string(desk::raw(sheet)));
        desk->setSheet(std::nullopt);
        settle(250);
    }
    // The settings window's form, with the current session's output options.
    QQuickWindow* settings = app->settingsWindow();
    ASSERT_TRUE(settings);
    settings->show();
    settle(400);
    {
        QStringList raw, twice;
        quillmar::testing::rawFloats(settings->contentItem(), raw);
        quillmar::testing::numbersTwice(settings->contentItem(), twice);
        for (const QString& text : raw + twice) misread.insert("settings: \"" + text.toStdString() + "\"");
    }
    settings->close();
    settle();

    expectMade({"studio.editor/NoteEdit3", "studio.editor/Automation3", "studio.editor/Mixer3",
                "studio.editor/TempoPanel3", "studio.editor/WaveEdit3", "studio.editor/TonePanel3",
                "studio.editor/RoomPanel3", "studio.editor/MasterPanel3", "studioView3/standard",
                "studioView3/landscape", "studio.lanes/LaneBook3", "studio.card/Script3", "studio.card/Versions3",
                "studio.modal.sheet/CapturePanel3", "studio.modal.sheet/InsertPanel3", "studio.modal.sheet/TakeInsert3",
                "settings.formRoot/OutputOptions3",
                "studioView3/StrudelPanel3", "studioView3/RigSheet3", "rigSheet.blueprint/Blueprint"});
    expectNumbersReadable();
}

// Every card and sheet whose panel this version does not build shows a placeholder under the tool's own
// title, inside the window and inside the frame that hosts it.
TEST_P(Hosts, EveryPlaceholderOfTheStudioWindowShowsItsToolsTitleInsideItsFrame) {
    desk->install(document::Opus::from(stage::canon()));
    for (QSize size : {QSize(1380, 900), QSize(900, 600)}) {
        window->resize(size);
        settle(300);
        for (desk::Sheet3 sheet : desk::allSheets) {
            SCOPED_TRACE(std::string(desk::raw(sheet)) + " at " + std::to_string(size.width()));
            desk->setSheet(sheet);
            settle(350);
            std::vector<QQuickItem*> headings;
            std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
                if (!item->isVisible()) return;
                if (item->objectName() == QLatin1String("placeholder.title")) headings.push_back(item);
                for (QQuickItem* child : item->childItems()) visit(child);
            };
            visit(window->contentItem());
            for (QQuickItem* heading : headings) {
                QQuickItem* placeholder = heading->parentItem()->parentItem();
                ASSERT_TRUE(placeholder);
                const std::string name = placeholder->objectName().toStdString();
                SCOPED_TRACE(name);
                const QString text = heading->property("text").toString();
                EXPECT_FALSE(text.isEmpty());
                EXPECT_NE(text, placeholder->objectName()) << "an internal name as the title";
                EXPECT_NE(text, GetParam() ? QStringLiteral("This tool") : QStringLiteral("此工具"));
                const QRectF r = placeholder->mapRectToScene(QRectF(0, 0, placeholder->width(), placeholder->height()));
                EXPECT_GE(r.left(), -0.5);
                EXPECT_GE(r.top(), -0.5);
                EXPECT_LE(r.right(), window->width() + 0.5);
                EXPECT_LE(r.bottom(), window->height() + 0.5);
                // Within the host that frames it.
                QQuickItem* host = placeholder->parentItem();
                while (host && host->width() <= 0) host = host->parentItem();
                ASSERT_TRUE(host);
                EXPECT_LE(placeholder->width(), host->width() + 0.5);
                EXPECT_LE(placeholder->height(), host->height() + 0.5);
                quillmar::testing::save(window->grabWindow(), QStringLiteral("placeholder-") + placeholder->objectName() +
                                                                  (GetParam() ? "-en-" : "-zh-") +
                                                                  QString::number(size.width()));
            }
            desk->setSheet(std::nullopt);
            settle(250);
        }
    }
}

// The clip editor's audio-to-notes sheet: a selected passage of the focused audio track, "Transcribe".
TEST_P(Hosts, TheClipEditorMakesTheAudioToNotesPanelInItsSheet) {
    namespace tt = transcription::testing;
    tt::Recording take(tt::wav({tt::tone(tt::hz(57), 3, 44100)}, 44100), 3, 2);
    desk->install(take.opus.checked());
    desk->setFocus(take.audioTrack);
    desk->setTab(4);
    settle(400);
    QQuickItem* wave = find("clip.waveform");
    ASSERT_TRUE(wave);
    QMetaObject::invokeMethod(wave, "select", Q_ARG(double, 0.1), Q_ARG(double, 0.9));
    QMetaObject::invokeMethod(wave, "tool", Q_ARG(QString, QStringLiteral("transcribe")));
    settle(500);
    ASSERT_TRUE(wave->property("scorePanel").value<QObject*>());
    QQuickItem* panel = find("AudioScorePanel3");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    QMetaObject::invokeMethod(wave, "closeTranscription");
    settle(300);
    EXPECT_FALSE(wave->property("scorePanel").value<QObject*>());

    expectMade({"studio.editor/WaveEdit3", "clip.transcription.panel/AudioScorePanel3"});
}

TEST_P(Hosts, ThePerformanceDeskMakesEveryViewItNamesWithItsDeclaredProperties) {
    window::WindowRoot3* root = windowRoot();
    ASSERT_TRUE(root);
    auto* studio = qobject_cast<stage::Studio*>(root->studioObject());
    ASSERT_TRUE(studio);
    studio->setProducing(false);
    settle(500);
    // Every stage mode, twice round, so each view follows another.
    for (int mode : {1, 2, 0, 2, 1, 0}) {
        studio->setMode(mode);
        settle(300);
        look("stage mode " + std::to_string(mode));
    }
    // The toolbar's pedal popover.
    QQuickItem* stage = find("stageLayer");
    ASSERT_TRUE(stage);
    QQuickItem* instrument = stage->property("item").value<QQuickItem*>();
    ASSERT_TRUE(instrument);
    instrument->setProperty("pedals", true);
    settle(300);
    instrument->setProperty("pedals", false);
    settle();
    // The stage's sheets: its own panel with every full panel, the library and the rig editor.
    for (const char* word : {"title", "script", "reverb", "scenes", "library", "blueprint"}) {
        SCOPED_TRACE(word);
        studio->setSheetText(QString::fromLatin1(word));
        settle(350);
        look(std::string("stage sheet ") + word);
        studio->setSheetText(QString());
        settle(250);
    }
    // Full screen, where the classic skin's timeline strip shows.
    studio->setFull(!studio->full());
    settle(300);
    studio->setFull(!studio->full());
    settle(300);
    studio->setProducing(true);
    settle(400);

    expectMade({"root3/Rack", "stageLayer/Instrument", "rollLayer/Roll", "transcribeLayer/Transcribe", "desk/Timeline",
                "stagePanel/Panel", "fullPanel/ScriptPanel", "fullPanel/InstrumentLibrary", "blueprintOverlay/Blueprint",
                "practiceLayer/PracticePanel3", "fullPanel/ReverbPanel", "fullPanel/ScenePanel"});
    expectNumbersReadable();
}

// Where the desk and the stage toolbar show the pedalboard, handed the stage model, it keeps to its room,
// within the window, and leaves the stage below it on screen.
TEST_P(Hosts, ThePedalboardKeepsToItsRoomOnTheDeskAndInThePedalPopover) {
    window::WindowRoot3* root = windowRoot();
    ASSERT_TRUE(root);
    auto* studio = qobject_cast<stage::Studio*>(root->studioObject());
    ASSERT_TRUE(studio);
    studio->setProducing(false);
    studio->setMode(0);
    studio->setTrack(1);
    studio->setShowBoard(true);
    const QString bypass = GetParam() ? QStringLiteral("Bypass") : QStringLiteral("总旁通");
    const auto inside = [&](QQuickItem* item) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool in = r.left() >= -0.5 && r.top() >= -0.5 && r.right() <= window->width() + 0.5 &&
                        r.bottom() <= window->height() + 0.5;
        if (!in)
            ADD_FAILURE() << item->objectName().toStdString() << " at " << r.x() << "," << r.y() << " " << r.width()
                          << "x" << r.height() << " in " << window->width() << "x" << window->height();
        return in;
    };
    const auto placeholderOf = [&](QQuickItem* host) -> QQuickItem* {
        auto* shown = host->property("item").value<QQuickItem*>();
        if (!shown || shown->objectName() != QLatin1String("Pedalboard")) return nullptr;
        return shown;
    };
    for (QSize size : {QSize(1380, 900), QSize(1024, 640)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        settle(500);
        // On the desk: the board's strip, the height the board would have, the stage still whole beneath.
        QQuickItem* board = find("boardLayer");
        ASSERT_TRUE(board);
        if (board->isVisible()) {
            QQuickItem* shown = placeholderOf(board);
            ASSERT_TRUE(shown);
            EXPECT_LE(board->height(), 182.5);
            EXPECT_LE(shown->height(), board->height() + 0.5);
            EXPECT_LE(shown->width(), board->width() + 0.5);
            EXPECT_EQ(search(shown, QStringLiteral("placeholder.title")), nullptr);
            EXPECT_EQ(shown->property("studio").value<QObject*>(), studio);
            QQuickItem* button = search(shown, QStringLiteral("bypass"));
            ASSERT_TRUE(button);
            EXPECT_EQ(button->property("text").toString(), bypass);
        }
        // The desk scrolls; the stage keeps the height its layout gives it, the board's room reserved.
        QQuickItem* stage = find("stageLayer");
        ASSERT_TRUE(stage);
        QQuickItem* desk = find("Rack");
        ASSERT_TRUE(desk);
        auto* rack = desk->property("model").value<QObject*>();
        ASSERT_TRUE(rack);
        EXPECT_NEAR(stage->height(), rack->property("stageHeight").toDouble(), 0.5);

        // In the toolbar's popover, framed as the board would be.
        QQuickItem* instrument = stage->property("item").value<QQuickItem*>();
        ASSERT_TRUE(instrument);
        instrument->setProperty("pedals", true);
        settle(400);
        QQuickItem* popover = find("pedalsPopover.board");
        ASSERT_TRUE(popover);
        EXPECT_TRUE(popover->isVisible());
        QQuickItem* shown = placeholderOf(popover);
        ASSERT_TRUE(shown);
        EXPECT_EQ(popover->height(), 182);
        EXPECT_LE(shown->width(), popover->width() + 0.5);
        EXPECT_LE(shown->height(), popover->height() + 0.5);
        EXPECT_TRUE(inside(popover)) << "the pedal popover runs off the window";
        // Its frame holds the board: the popover's panel is as large as what it shows.
        QQuickItem* frame = popover->parentItem();
        ASSERT_TRUE(frame);
        EXPECT_GE(frame->width() + 0.5, popover->width());
        EXPECT_GE(frame->height() + 0.5, popover->height());
        EXPECT_EQ(search(shown, QStringLiteral("placeholder.title")), nullptr);
        EXPECT_EQ(shown->property("studio").value<QObject*>(), studio);
        quillmar::testing::save(window->grabWindow(), QStringLiteral("pedalboard-hosted-") + (GetParam() ? "en-" : "zh-") +
                                                QString::number(size.width()));
        instrument->setProperty("pedals", false);
        settle();
    }
    expectMade({"boardLayer/Pedalboard", "pedalsPopover.board/Pedalboard"});
}

INSTANTIATE_TEST_SUITE_P(Languages, Hosts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "English" : "Chinese"; });
