/*
 * Checks the note editor's drawing at three levels: pixels of an off-screen canvas, saved pictures
 * in several skins and languages, and the full QML view with its inspector, bar sheet and scale
 * menu. The canvas tests paint the editor into an image and find their pixels through the same
 * geometry that gestures use, so drawing and hit testing are held together. The view tests load
 * the sheet over a desk, reach the editor object through the host item's properties, and change
 * its state from C++ before grabbing the window.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "Fixture.h"
#include "support/Fits.h"
#include "editors/NoteCanvas3.h"
#include "editors/ScaleGuide3.h"
#include "frame/StudioSkin.h"

namespace quillmar::editors {
namespace {

using document::Tone3;
using testing::Editing;
using testing::project;
using testing::tone;

// Needs no window. The height comes from the editor and the width from the caller, so a test has
// to ask for geometry() at the same width, or its points will not match the pixels.
QImage paint(const NoteEdit3& editor, frame::StudioSkin skin, double width) {
    QImage image(static_cast<int>(width), static_cast<int>(editor.pianoHeight()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    NoteCanvas3::draw(painter, editor, skin, width);
    return image;
}

// The largest difference in any one of red, green and blue; alpha is ignored. It lets a colour
// match within a few steps, so blending or rounding does not fail a test.
int distance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

TEST(NoteCanvas3, TheCentreOfANoteHasTheNoteColourAndATouchThereHitsIt) {
    Tone3 loud = tone(60, 1.0, 1.0, 127);
    Editing e(project(0, {loud}));
    const QImage image = paint(*e.editor, frame::StudioSkin::classic, Editing::width);
    const NoteGeometry3 g = e.editor->geometry(Editing::width);
    // g.y() gives the top of a pitch's row, so half a row height is added. The x lies ten pixels
    // left of the middle between beats 1 and 2, still well inside the note.
    const QPointF centre((g.x(1.0) + g.x(2.0)) / 2 - 10, g.y(60) + g.rowHeight() / 2);
    EXPECT_LE(distance(image.pixelColor(centre.toPoint()), QColor(118, 212, 190)), 6);
    // A lane without a note keeps the lane's fill.
    EXPECT_GT(distance(image.pixelColor(QPointF(g.x(3.5), centre.y()).toPoint()), QColor(118, 212, 190)), 40);
    // Tapping the very point that was sampled ties the drawing to the hit test. The tap chooses
    // the note and changes nothing in the score, so there is no undo step.
    e.tap(centre.x(), centre.y());
    EXPECT_EQ(e.editor->chosen(), loud.id);
    EXPECT_EQ(e.undos(), 0u);
    // The chosen note is drawn in the accent colour.
    const QImage chosen = paint(*e.editor, frame::StudioSkin::classic, Editing::width);
    // The accent is packed as 0xRRGGBB, so the shifts by 16, 8 and 0 bits take out red, green and
    // blue.
    const auto& accent = frame::style(frame::StudioSkin::classic).accent;
    EXPECT_LE(distance(chosen.pixelColor(centre.toPoint()),
                       QColor((accent >> 16) & 0xFF, (accent >> 8) & 0xFF, accent & 0xFF)),
              6);
}

TEST(NoteCanvas3, DegenerateCanvasesDrawOnlyTheBackground) {
    Editing e(project(0, {tone(60, 1, 1)}));
    // At 46 wide no part of the note is to appear. Every fifth pixel in both directions is
    // compared with one reference pixel, which shows a flat fill without fixing its colour.
    const QImage narrow = paint(*e.editor, frame::StudioSkin::classic, 46);
    const QColor base = narrow.pixelColor(5, 40);
    for (int x = 0; x < narrow.width(); x += 5)
        for (int y = 0; y < narrow.height(); y += 5) ASSERT_EQ(narrow.pixelColor(x, y), base);
    e.editor->setPianoHeight(3);
    paint(*e.editor, frame::StudioSkin::candy, 300);  // nothing divides by zero
}

TEST(NoteCanvas3, ScreensInEverySkinAndBothLanguages) {
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    std::vector<Tone3> notes;
    // Multiplying by 5 modulo 11 visits the pitches 55 to 65 once before note 11 returns to 55,
    // long after note 0 has ended, so no two notes of one pitch overlap. Lengths cycle through
    // 0.5, 0.75 and 1, and velocities climb from 40 to 117, giving the picture a spread of both.
    for (int i = 0; i < 12; ++i) notes.push_back(tone(55 + (i * 5) % 11, 0.5 * i, 0.5 + 0.25 * (i % 3), 40 + 7 * i));
    std::vector<document::Bar3> bars(8);
    bars[0].keySignature = document::KeySignature3{2, "major"};
    bars[1].keySignature = document::KeySignature3{-3, "minor"};
    for (const char* skin : {"classic", "candy", "rose", "celadon", "sky"}) {
        for (bool english : {false, true}) {
            Editing e(project(0, notes, bars), english);
            e.editor->setPianoHeight(320);
            e.editor->setScaleGuide(ScaleGuide3::follow());
            e.editor->zoomOut();
            e.desk->seek(2.25);
            const auto g = e.editor->geometry(900);
            // Note 7 starts at 3.5 and lasts 0.75 beats, so 3.6 lies inside it. Press and current
            // point are equal, and the second call, with true, ends the gesture. Together they
            // make a tap that chooses the note, so the picture shows it chosen.
            e.editor->gesture({g.x(3.6), g.y(notes[7].pitch) + 5, g.x(3.6), g.y(notes[7].pitch) + 5}, 900, false);
            e.editor->gesture({g.x(3.6), g.y(notes[7].pitch) + 5, g.x(3.6), g.y(notes[7].pitch) + 5}, 900, true);
            const QImage image = paint(*e.editor, *frame::parseSkin(skin), 900);
            const QString name = QStringLiteral("note-editor-%1%2.png").arg(QString::fromLatin1(skin),
                                                                           english ? QStringLiteral("-en") : QString());
            EXPECT_TRUE(image.save(folder.filePath(name)));
        }
    }
    // The last pass leaves the shared language in English, so it is put back for the tests that
    // follow.
    frame::StudioLanguage::shared().setEnglish(false);
}

struct Scene3 {
    // Walks the visual tree depth first, starting with the item itself, and returns the first
    // match or null. findChild() follows QObject parents instead and can miss items that are
    // connected to the scene only through their visual parent.
    static QQuickItem* search(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = search(child, name)) return found;
        return nullptr;
    }
};

// The whole view as the dock shows it, found through the view registry, in dark and light skins.
TEST(NoteEditView, TheRegisteredViewShowsTheEditorOverItsDesk) {
    QDir folder(QStringLiteral(QUILLMAR_SCREENS));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    std::vector<document::Bar3> bars(8);
    bars[2].keySignature = document::KeySignature3{1, "major"};
    for (const char* skin : {"classic", "candy", "rose"}) {
        for (bool english : {false, true}) {
            Tone3 a = tone(60, 0.5, 1), b = tone(64, 2, 0.5), c = tone(62, 3, 0.75);
            // Declared before the view, so it is destroyed after it: the view holds a plain
            // pointer to the desk.
            Editing e(project(0, {a, b, c}, bars), english);
            QQuickView view;
            view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
            view.setResizeMode(QQuickView::SizeViewToRootObject);
            // Has to come before setSource(), because the initial properties are handed over while
            // the root object is created.
            view.setInitialProperties({{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                       {QStringLiteral("desk"), QVariant::fromValue<QObject*>(e.desk.get())}});
            view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_EDITORS_QML "/NoteEditSheet.qml")));
            for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
            view.show();
            // Runs the event loop for a while, so the view is laid out and painted before its
            // items are looked up and the window is grabbed.
            QTest::qWait(400);
            auto* host = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host"));
            ASSERT_NE(host, nullptr);
            // The editor is reached in two steps: the host's "item" is the view it loaded, and
            // that view's "state" is the C++ object. Each step is checked for null, since a failed
            // load would otherwise crash the test.
            auto* item = host->property("item").value<QQuickItem*>();
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->objectName(), QStringLiteral("NoteEdit3"));
            auto* state = item->property("state").value<NoteEdit3*>();
            ASSERT_NE(state, nullptr);
            EXPECT_EQ(state->part().notes->size(), 3u);
            const QString lang = english ? QStringLiteral("en") : QStringLiteral("zh");
            EXPECT_TRUE(view.grabWindow().save(folder.filePath(QStringLiteral("note-view-%1-%2.png").arg(QString::fromLatin1(skin), lang))));

            // The details of a chosen note, with the scale guide on.
            state->setScaleGuide(ScaleGuide3::follow());
            // Committing the note as it stands chooses it, and that opens its details.
            state->commit(a, false);
            QTest::qWait(400);
            EXPECT_TRUE(view.grabWindow().save(
                folder.filePath(QStringLiteral("note-details-%1-%2.png").arg(QString::fromLatin1(skin), lang))));

            // The bar operations sheet over it.
            QMetaObject::invokeMethod(state, "openBarEdits");
            QTest::qWait(400);
            ASSERT_NE(state->sheet(), nullptr);
            EXPECT_TRUE(view.grabWindow().save(
                folder.filePath(QStringLiteral("note-bar-sheet-%1-%2.png").arg(QString::fromLatin1(skin), lang))));
            // Closed first, so the sheet does not lie over the scale menu in the next picture.
            state->closeBarEdits();
            QTest::qWait(100);

            // The scale menu, open on its current mode.
            auto* scale = Scene3::search(view.rootObject(), QStringLiteral("notes.scale"));
            ASSERT_NE(scale, nullptr);
            // Emits the button's signal directly, so the test does not depend on where the button
            // ends up in each skin and language.
            QMetaObject::invokeMethod(scale, "clicked");
            QTest::qWait(400);
            EXPECT_TRUE(view.grabWindow().save(
                folder.filePath(QStringLiteral("note-scale-menu-%1-%2.png").arg(QString::fromLatin1(skin), lang))));
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

// The chosen note's inspector is shown whole, Quantize last, at the sizes the dock gives the editor.
TEST(NoteEditView, TheInspectorFitsTheDocksSizes) {
    // Both languages are tried because their labels differ in length, which can shift the controls
    // below.
    for (bool english : {false, true}) {
        // The editor at the default window, at a 1280-wide one and at a short dock; the host passes the
        // canvas height as the dock does (its panel, 10 taller than the view, less 83).
        for (auto [w, h] : std::vector<std::pair<int, int>>{{1352, 385}, {1252, 330}, {1352, 204}}) {
            Tone3 a = tone(60, 0.5, 1), b = tone(64, 2, 0.5);
            // The desk is again declared before the view that points to it.
            Editing e(project(0, {a, b}, std::vector<document::Bar3>(8)), english);
            QQuickView view;
            view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
            view.setResizeMode(QQuickView::SizeViewToRootObject);
            view.setInitialProperties({{QStringLiteral("viewWidth"), w},
                                       {QStringLiteral("viewHeight"), h},
                                       {QStringLiteral("pianoHeight"), std::max(h + 10 - 83, 124)},
                                       {QStringLiteral("desk"), QVariant::fromValue<QObject*>(e.desk.get())}});
            view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_EDITORS_QML "/NoteEditSheet.qml")));
            view.show();
            QTest::qWait(200);
            auto* host = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host"));
            ASSERT_NE(host, nullptr);
            auto* item = host->property("item").value<QQuickItem*>();
            ASSERT_NE(item, nullptr);
            auto* state = item->property("state").value<NoteEdit3*>();
            ASSERT_NE(state, nullptr);
            state->commit(a, false);  // chooses the note
            QTest::qWait(200);
            for (const char* name : {"deleteNote", "hearNote", "velocityFader", "styleMenu", "lagFader", "copyNote",
                                     "quantizeNote"}) {
                // Searched for inside the loaded view but measured against the host, whose edges
                // are what would cut a control off. clipped() gives an empty text when the control
                // is shown whole; the size and language are added to a failure, because the loops
                // reuse the same check.
                auto* control = quillmar::testing::itemNamed(item, QString::fromLatin1(name));
                ASSERT_NE(control, nullptr) << name;
                EXPECT_EQ(quillmar::testing::clipped(control, host), "")
                    << name << " at " << w << "x" << h << (english ? " en" : " zh");
            }
            // One picture is enough here: the 1252-wide case in English.
            if (w == 1252 && english) {
                EXPECT_TRUE(view.grabWindow().save(QStringLiteral(QUILLMAR_SCREENS "/note-details-fit-%1.png").arg(w)));
            }
        }
    }
    frame::StudioLanguage::shared().setEnglish(false);
}

}  // namespace
}  // namespace quillmar::editors
