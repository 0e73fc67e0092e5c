#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>

#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "support/Fits.h"
#include "support/StageDeskTest.h"
#include "support/Patience.h"

namespace quillmar::performance {
namespace {

using quillmar::testing::Scene;

class Desk : public quillmar::testing::StageDeskTest {};

TEST_F(Desk, HostsTheInstrumentStageAndGoesBackToTheStudio) {
    language(true);
    auto scene = show();
    ASSERT_NE(Scene::search(scene->root(), QStringLiteral("Rack")), nullptr);
    auto* layer = Scene::search(scene->root(), QStringLiteral("stageLayer"));
    ASSERT_NE(layer, nullptr);
    EXPECT_GT(layer->height(), 200);
    auto* back = scene->find<QQuickItem>("stage.studio");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->property("text").toString(), QStringLiteral("Studio"));
    language(false);
    scene->settle();
    EXPECT_EQ(back->property("text").toString(), QStringLiteral("制作台"));
    QMetaObject::invokeMethod(back, "clicked");
    scene->settle();
    EXPECT_TRUE(studio->producing());
}

TEST_F(Desk, TheLibraryWordShowsTheInstrumentLibrary) {
    language(false);
    auto scene = show();
    EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("InstrumentLibrary")), nullptr);
    studio->setSheet("library");
    scene->settle(200);
    auto* library = Scene::search(scene->root(), QStringLiteral("InstrumentLibrary"));
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->isVisible());
    EXPECT_TRUE(scene->grab().save(QStringLiteral(QUILLMAR_SCREENS "/desk-library-candy-zh.png")));
    // Its close button empties the word and the panel goes.
    auto* close = scene->find<QQuickItem>("library.close");
    ASSERT_NE(close, nullptr);
    QMetaObject::invokeMethod(close, "clicked");
    scene->settle(200);
    EXPECT_EQ(studio->sheet(), "");
    EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("InstrumentLibrary")), nullptr);
}

TEST_F(Desk, ComputerKeysPlayUnderTheirContactsAndLetGo) {
    auto scene = show();
    auto* window = scene->root()->window();
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    scene->settle();
    QTest::keyPress(window, Qt::Key_A, Qt::NoModifier);
    scene->settle();
    ASSERT_TRUE(studio->held().contains(-1));
    // A repeat sounds nothing more; the key-up lets go.
    QTest::keyPress(window, Qt::Key_A, Qt::NoModifier);
    QTest::keyRelease(window, Qt::Key_A, Qt::NoModifier);
    scene->settle();
    EXPECT_FALSE(studio->held().contains(-1));

    // Held under Ctrl and released with it: the note still ends.
    QTest::keyPress(window, Qt::Key_S, Qt::NoModifier);
    scene->settle();
    ASSERT_TRUE(studio->held().contains(-2));
    QTest::keyRelease(window, Qt::Key_S, Qt::ControlModifier);
    scene->settle();
    EXPECT_TRUE(studio->held().empty());

    // An open panel lets go at once and takes no new notes.
    QTest::keyPress(window, Qt::Key_D, Qt::NoModifier);
    scene->settle();
    studio->setSheetText(QStringLiteral("loop"));
    scene->settle();
    EXPECT_TRUE(studio->held().empty());
    QTest::keyPress(window, Qt::Key_F, Qt::NoModifier);
    scene->settle();
    EXPECT_TRUE(studio->held().empty());
}

TEST_F(Desk, Screenshots) {
    const QString dir = QStringLiteral(QUILLMAR_SCREENS);
    QDir().mkpath(dir);
    struct Case {
        QSize size;
        const char* name;
    } sizes[] = {{{1280, 800}, "desk"}, {{700, 700}, "desk-narrow"}, {{410, 395}, "desk-minimum"}};
    for (const auto& c : sizes)
        for (const char* skin : {"candy", "sky", "classic"})
            for (bool english : {false, true}) {
                language(english);
                auto scene = show(c.size, QString::fromLatin1(skin));
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(dir, QString::fromLatin1(c.name), QString::fromLatin1(skin),
                                              english ? QStringLiteral("en") : QStringLiteral("zh"));
                EXPECT_TRUE(scene->grab().save(file)) << file.toStdString();
            }
}

// The activity meter's dial shows its whole scale, none of it under the border, at the widths where the
// meter stands, in three skins.
TEST_F(Desk, TheActivityMeterShowsItsWholeScale) {
    language(true);
    for (const char* skin : {"candy", "sky", "classic"})
        for (int width : {1280, 1000, 1600}) {
            SCOPED_TRACE(std::string(skin) + " " + std::to_string(width));
            auto scene = show({width, 800}, QString::fromLatin1(skin));
            auto* meter = Scene::searchVisible(scene->root(), QStringLiteral("stage.meter"));
            ASSERT_NE(meter, nullptr);
            EXPECT_EQ(quillmar::testing::clipped(meter), "");
            EXPECT_LE(meter->width(), 300);
            // The dial as it draws itself for its size: the pivot p below it, the half swing g and the
            // scale radius R (the scale's top `inset` below the top edge). The inner ends of the end
            // ticks are its lowest strokes and the end labels its outermost: all stay inside the 2.5-point
            // inner border.
            const double w = meter->width(), h = meter->height();
            const double inset = meter->property("inset").isValid() ? meter->property("inset").toDouble() : 8;
            const double p = h + std::max(0.29 * w, 14.0), g = std::atan2(0.45 * w, p - 21), R = p - inset;
            EXPECT_LE(p - (R - 6) * std::cos(g), h - 2.5) << w << "x" << h;
            EXPECT_GE(p - (R + 5) - 4.25, 2.5) << "the top labels run under the border";
            if (w > 161) {
                EXPECT_LE(p - (R + 5) * std::cos(g) + 4.25, h - 2.5);
                EXPECT_LE(w / 2 + (R + 5) * std::sin(g) + 9, w - 2.5);
            }
            if (width == 1280 && std::string(skin) == "candy")
                scene->grab()
                    .copy(meter->mapRectToScene(QRectF(0, 0, w, h)).toAlignedRect().adjusted(-8, -8, 8, 8))
                    .save(QStringLiteral(QUILLMAR_SCREENS "/desk-meter-candy.png"));
        }
}

// The desk's menus open under their faces when the faces are pressed, in a dark and a light skin.
TEST_F(Desk, MenusOpenUnderTheirFaces) {
    const QString dir = QStringLiteral(QUILLMAR_SCREENS);
    QDir().mkpath(dir);
    struct Case {
        QSize size;
        bool full;
        const char* face;
        const char* shot;
    } cases[] = {{{1280, 800}, false, "stage.project", "project"},
                 {{1280, 800}, false, "stage.export", "export"},
                 {{1280, 800}, false, "stage.track", "track"},
                 {{960, 600}, true, "stage.more", "more"}};
    for (const char* skin : {"candy", "sky"})
        for (bool english : {false, true})
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.face) + " " + skin + (english ? " en" : " zh"));
                language(english);
                studio->setFull(c.full);
                auto scene = show(c.size, QString::fromLatin1(skin));
                auto* face = Scene::searchVisible(scene->root(), QString::fromLatin1(c.face));
                ASSERT_NE(face, nullptr);
                auto* menu = face->property("menu").value<QObject*>();
                ASSERT_NE(menu, nullptr);
                QMetaObject::invokeMethod(face, "clicked");
                scene->settle(300);
                ASSERT_TRUE(menu->property("visible").toBool());
                EXPECT_GT(menu->property("count").toInt(), 0);
                // The entries read against the menu's own fill, whatever ink the panel around sets.
                EXPECT_GT(quillmar::testing::menuContrast(menu), 120);
                // Under the face; moved sideways only as far as the window's edge asks.
                EXPECT_NEAR(menu->property("y").toReal(), face->height(), 1);
                const qreal left = face->mapToScene({menu->property("x").toReal(), 0}).x();
                EXPECT_GE(left, 0);
                EXPECT_LE(left + menu->property("width").toReal(), c.size.width());
                const QString file = QStringLiteral("%1/desk-menu-%2-%3-%4.png")
                                         .arg(dir, QString::fromLatin1(c.shot), QString::fromLatin1(skin),
                                              english ? QStringLiteral("en") : QStringLiteral("zh"));
                EXPECT_TRUE(scene->grab().save(file)) << file.toStdString();
                QMetaObject::invokeMethod(menu, "close");
            }
    studio->setFull(false);
}

// The performance desk's export as a person makes it: the panel proposes the song's English name, the
// person types another without an extension and presses Enter; the MIDI file lands under it and the save
// button confirms it.
TEST_F(Desk, AStageExportSavesUnderATypedName) {
    language(true);
    Song song = studio->song();
    song.title = "星河";
    studio->setSong(song);
    auto scene = show();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    studio->output("mid", std::nullopt);
    // The desk holds other save dialogs too (the score editor's); the stage's is the one that opens.
    QObject* panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QObject* each : scene->root()->findChildren<QObject*>(QStringLiteral("exportFile3.panel")))
            if (each->property("visible").toBool()) panel = each;
        return panel != nullptr;
    }, quillmar::testing::patience)) << studio->alert();
    scene->settle(300);
    panel->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
    scene->settle();
    QQuickWindow* window = &scene->view();
    QQuickItem* field = Scene::searchVisible(window->contentItem(), QStringLiteral("fileNameTextField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("text").toString(), "Starlight.mid");
    QTest::mouseClick(window, Qt::LeftButton, {}, field->mapToScene({field->width() / 2, field->height() / 2}).toPoint());
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    for (QChar c : QStringLiteral("Night ride")) QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(window, Qt::Key_Return);
    const QString written = folder.filePath(QStringLiteral("Night ride.mid"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(written); }, quillmar::testing::patience));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("MThd"));
    EXPECT_FALSE(studio->exporting());
    EXPECT_EQ(studio->alert(), "");
    auto* save = scene->find<QQuickItem>("stage.save");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->property("text").toString(), "Exported");
    language(false);
}

// The desk's open panel opens where the desk is shown.
TEST_F(Desk, TheOpenPanelOpens) {
    auto scene = show();
    auto* importer = scene->root()->findChild<QObject*>(QStringLiteral("stage.importer"));
    ASSERT_NE(importer, nullptr);
    studio->setOpening(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return importer->property("visible").toBool(); }, quillmar::testing::patience));
    QMetaObject::invokeMethod(importer, "reject");
    scene->settle();
    EXPECT_FALSE(studio->opening());
}

// Choosing a passage for audio to notes lists audio files, and opening a song afterwards lists songs again.
TEST_F(Desk, TheOpenPanelListsWhatThePersonAskedFor) {
    auto scene = show();
    auto* importer = scene->root()->findChild<QObject*>(QStringLiteral("stage.importer"));
    ASSERT_NE(importer, nullptr);
    struct Case {
        bool audio;
        const char* first;
    };
    for (const Case c : {Case{true, "(*.wav"}, Case{false, "JSON (*.json)"}}) {
        SCOPED_TRACE(c.first);
        studio->setInputMode(c.audio);
        studio->setOpening(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return importer->property("visible").toBool(); }, quillmar::testing::patience));
        const QStringList filters = importer->property("nameFilters").toStringList();
        ASSERT_FALSE(filters.isEmpty());
        EXPECT_TRUE(filters.front().contains(QString::fromLatin1(c.first))) << filters.join("; ").toStdString();
        QMetaObject::invokeMethod(importer, "reject");
        scene->settle();
    }
}

}  // namespace
}  // namespace quillmar::performance
