// Everything a person works with stays inside its own frame: the LV2 sheet's buttons inside the sheet at
// the window's narrowest, the rename field inside its dialog, and the note editor's toolbar reachable to
// its last face in a narrow window.
#include "Person.h"

#include <QFontMetricsF>
#include <QQuickItem>

#include <cmath>
#include <functional>

#include "frame/Language.h"
#include "platform/defaults/Defaults.h"
#include "stage/Studio.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

std::string describe(const QRectF& r) {
    return std::to_string(int(r.x())) + "," + std::to_string(int(r.y())) + " " + std::to_string(int(r.width())) + "×" +
           std::to_string(int(r.height()));
}

// Whether `inner` lies inside `outer`, a pixel of rounding allowed.
bool inside(const QRectF& inner, const QRectF& outer) { return outer.adjusted(-1, -1, 1, 1).contains(inner); }

// The popup's own item around `item` (a dialog's frame), none when it sits in no popup.
QQuickItem* popupAround(QQuickItem* item) {
    for (QQuickItem* up = item ? item->parentItem() : nullptr; up; up = up->parentItem())
        if (QByteArray(up->metaObject()->className()).contains("PopupItem")) return up;
    return nullptr;
}

class FramePerson : public Person {
protected:
    // Opens a tool from the directory by its search word.
    void openTool(const QString& search, const QString& tool) {
        key(QStringLiteral("ctrl+k"));
        ASSERT_TRUE(typeInto(waitForItem(QStringLiteral("tools.search")), search));
        QQuickItem* cell = waitForItem(tool);
        ASSERT_TRUE(cell) << "the directory lists no " << tool.toStdString();
        click(cell);
    }
};

class FrameFit : public InEachLook<FramePerson> {};

}  // namespace

// At the narrowest window the sheet is shorter than its sections: the sections scroll, and Cancel and Apply
// stay on the sheet, where a click reaches them, instead of over the studio behind it.
TEST_P(FrameFit, TheLV2SheetKeepsCancelAndApplyInsideTheSheet) {
    startStudio();
    ASSERT_TRUE(sizeWindow(GetParam().narrowest)) << "the window does not take its size";
    openTool(QStringLiteral("LV2"), QStringLiteral("tool.units"));
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem* sheet = waitForItem(QStringLiteral("InsertPanel3"));
    ASSERT_TRUE(sheet) << "the LV2 sheet does not open";
    settle(800);
    shot("sheet");
    const QRectF frame = sceneRect(sheet);
    const QRectF window(0, 0, this->window()->width(), this->window()->height());
    EXPECT_TRUE(inside(frame, window)) << "the sheet " << describe(frame) << " runs out of the window";
    for (const char* name : {"insert.cancel", "insert.apply"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = waitForItem(QString::fromLatin1(name));
        ASSERT_TRUE(button);
        EXPECT_TRUE(inside(sceneRect(button), frame))
            << "at " << describe(sceneRect(button)) << ", outside the sheet " << describe(frame);
    }
    // Each empty slot's sentence is in sight, or the wheel over the sections brings it whole into sight, also
    // once the window is made its narrowest with the sheet open.
    if (!GetParam().narrowest) {
        ASSERT_TRUE(sizeWindow(true));
        shot("sheet-narrowed");
    }
    QQuickItem* sections = waitForItem(QStringLiteral("insert.sections"));
    ASSERT_TRUE(sections);
    for (const char* slot : {"insert.slot.effect", "insert.slot.instrument"}) {
        SCOPED_TRACE(slot);
        if (QQuickItem* tab = find(QString::fromLatin1(slot))) {
            click(tab);
            settle(500);
        }
        QQuickItem* sentence = waitForItem(QStringLiteral("insert.empty"));
        ASSERT_TRUE(sentence) << "the empty slot says nothing";
        const auto read = [&] {
            const QRectF shown =
                sceneRect(sections).intersected(QRectF(0, 0, this->window()->width(), this->window()->height()));
            return inside(sceneRect(sentence), shown);
        };
        EXPECT_TRUE(wheelUntil(sections, read)) << "the sentence \"" << sentence->property("text").toString().toStdString()
                                   << "\" at " << describe(sceneRect(sentence)) << " stays out of the sections "
                                   << describe(sceneRect(sections));
        shot(std::string("sentence-") + slot);
    }
    // Cancel, where it is drawn, closes the sheet.
    click(QStringLiteral("insert.cancel"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("InsertPanel3")); })) << "Cancel does not close the sheet";
}

// The rename dialog's field ends inside the dialog, in a narrow window as at the window's own size.
TEST_P(FrameFit, TheTrackNameFieldEndsInsideItsDialog) {
    startStudio();
    ASSERT_TRUE(sizeWindow(GetParam().narrowest)) << "the window does not take its size";
    if (QQuickItem* menu = find(QStringLiteral("studio.trackMenu"))) {
        click(menu);
        QQuickItem* rename = entry(QStringLiteral("rename"));
        ASSERT_TRUE(rename) << "the track menu offers no rename";
        settle(500);
        click(entry(QStringLiteral("rename")));
    } else {
        // The narrow toolbar keeps its track changes in the tool directory's track cell.
        ASSERT_TRUE(QMetaObject::invokeMethod(view(), "perform", Q_ARG(QString, QStringLiteral("rename"))));
    }
    QQuickItem* field = waitForItem(QStringLiteral("studio.rename.field"));
    ASSERT_TRUE(field) << "no rename dialog";
    settle(500);
    shot("rename");
    QQuickItem* dialog = popupAround(field);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(inside(sceneRect(field), sceneRect(dialog)))
        << "the field " << describe(sceneRect(field)) << " runs past its dialog " << describe(sceneRect(dialog));
    EXPECT_TRUE(inside(sceneRect(dialog), QRectF(0, 0, window()->width(), window()->height())))
        << "the dialog " << describe(sceneRect(dialog)) << " runs out of the window";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("studio.rename.field")); }));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameFit,
                         ::testing::Values(quillmar::testing::Look{"NarrowestChineseDark", false, "candy", true},
                                           quillmar::testing::Look{"NarrowestEnglishLight", true, "rose", true},
                                           quillmar::testing::Look{"WindowSizeEnglishDark", true, "candy", false}),
                         lookName);

namespace {

class NoteRowsFit : public InEachLook<Person> {
protected:
    bool sizeTo(int w, int h) {
        window()->resize(w, h);
        const bool taken = waitFor([&] { return window()->width() == w && window()->height() == h; });
        settle(800);
        return taken;
    }
    // The texts under `item` that are cut short.
    static void cut(QQuickItem* item, QStringList& out) {
        if (!item->isVisible() || item->opacity() <= 0.01) return;
        if (item->inherits("QQuickText") && (item->property("truncated").toBool() ||
                                             item->property("contentWidth").toDouble() > item->width() + 1))
            out << item->property("text").toString();
        for (QQuickItem* child : item->childItems()) cut(child, out);
    }
};

}  // namespace

// A narrow window: the toolbar scrolls sideways, and a face it shows is never cut short; the wheel over it
// brings its last face whole into sight.
TEST_P(NoteRowsFit, TheToolbarScrollsToItsLastFaceInANarrowWindow) {
    startStudio();
    ASSERT_TRUE(sizeTo(640, 900)) << "the window does not take its size";
    desk()->setTab(0);
    QQuickItem* first = waitForItem(QStringLiteral("previousPage"));
    ASSERT_TRUE(first) << "no note toolbar";
    QQuickItem* toolbar = first->parentItem();
    QQuickItem* scroller = toolbar->parentItem();
    while (scroller && !scroller->inherits("QQuickFlickable")) scroller = scroller->parentItem();
    ASSERT_TRUE(scroller);
    settle(800);
    shot("narrow-toolbar");
    QStringList texts;
    cut(toolbar, texts);
    EXPECT_TRUE(texts.isEmpty()) << "cut short: " << texts.join(QStringLiteral(" | ")).toStdString();
    QQuickItem* last = waitForItem(QStringLiteral("audition"));
    ASSERT_TRUE(last);
    const auto whole = [&] {
        const QRectF shown = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        return shown.adjusted(-1, -1, 1, 1).contains(last->mapRectToScene(QRectF(0, 0, last->width(), last->height())));
    };
    EXPECT_TRUE(wheelUntil(scroller, whole)) << "the wheel never brings the toolbar's last face into sight";
    shot("toolbar-scrolled");
}

// Eight tracks at the window's own size: the lane overview shows every row and gives the band it would
// leave empty below them to the note editor, whose pitch rows grow by it.
TEST_P(NoteRowsFit, EightTracksGiveTheLanesEmptyBandToThePitchRows) {
    startStudio();
    ASSERT_TRUE(sizeTo(1380, 900)) << "the window does not take its size";
    desk()->setTab(0);
    while (project().parts->size() < 8) {
        const std::size_t before = project().parts->size();
        desk()->add(0);
        ASSERT_TRUE(waitFor([&] { return project().parts->size() == before + 1; })) << "no track added";
    }
    settle(1200);
    shot("eight-tracks");
    QQuickItem* list = waitForItem(QStringLiteral("lanes.list"));
    ASSERT_TRUE(list);
    const double rowHeight = list->property("contentHeight").toDouble() / 8;
    EXPECT_LE(list->property("contentHeight").toDouble(), list->height() + 1)
        << "the lanes hide rows: " << list->property("contentHeight").toDouble() << " px of rows in " << list->height();
    EXPECT_LE(list->height() - list->property("contentHeight").toDouble(), 4)
        << "the lanes leave " << list->height() - list->property("contentHeight").toDouble() << " px empty below the rows"
        << " (a row is " << rowHeight << " px)";
    QQuickItem* editor = waitForItem(QStringLiteral("NoteEdit3"));
    ASSERT_TRUE(editor);
    QObject* state = editor->property("state").value<QObject*>();
    ASSERT_TRUE(state);
    const double pitchRow = state->property("pianoHeight").toDouble() / std::max(state->property("rows").toInt(), 1);
    EXPECT_GE(pitchRow, 18) << "pitch rows of " << pitchRow << " px";
}

INSTANTIATE_TEST_SUITE_P(Looks, NoteRowsFit,
                         ::testing::Values(quillmar::testing::Look{"ChineseDark", false, "candy"},
                                           quillmar::testing::Look{"EnglishLight", true, "rose"}),
                         lookName);

namespace {

class DockHeaderFit : public InEachLook<Person> {};

}  // namespace

// A long track name in the dock header beside the tabs: the name gives way, and the loudness readout keeps
// its unit, or "Not measured", whole.
TEST_P(DockHeaderFit, TheLoudnessReadoutStaysWholeBesideALongTrackName) {
    startStudio();
    document::Part3 track = project().parts->front();
    track.name = GetParam().english ? "A very long track name for the strings of the second verse and the bridge"
                                    : "第二段主歌与桥段的弦乐声部的一个很长很长很长的音轨名称";
    desk()->apply(track);
    ASSERT_TRUE(waitFor([&] { return project().parts->front().name == track.name; })) << "the track keeps its name";
    for (const int width : {1380, 1100}) {
        SCOPED_TRACE(width);
        window()->resize(width, 900);
        ASSERT_TRUE(waitFor([&] { return window()->width() == width; }));
        settle(800);
        shot("dock-" + std::to_string(width));
        QQuickItem* meters = waitForItem(QStringLiteral("studio.meters"));
        ASSERT_TRUE(meters) << "no loudness readout";
        EXPECT_FALSE(meters->property("truncated").toBool())
            << "\"" << meters->property("text").toString().toStdString() << "\" is cut to " << meters->width() << " px";
        QQuickItem* name = find(QStringLiteral("studio.trackName"));
        ASSERT_TRUE(name);
        const QRectF a = name->mapRectToScene(QRectF(0, 0, name->width(), name->height()));
        const QRectF b = meters->mapRectToScene(QRectF(0, 0, meters->width(), meters->height()));
        EXPECT_LE(a.right(), b.left() + 0.5) << "the name runs over the readout";
    }
}

// After a stem export, with a take waiting to be inserted and a long track name, the dock header gives way
// inside the window: every control of the header, the toolbar, the transport and the dock lies wholly in
// the window, the name is cut short at its own size, and Stop stays where Play was once playback starts.
TEST_P(DockHeaderFit, ATakeAndAStemReadoutKeepEveryControlInsideTheWindow) {
    startStudio();
    ASSERT_TRUE(sizeWindow(false)) << "the window does not take its size";
    document::Part3 track = project().parts->front();
    track.name = GetParam().english ? "A very long track name for the strings of the second verse and the bridge"
                                    : "第二段主歌与桥段的弦乐声部的一个很长很长很长的音轨名称";
    desk()->apply(track);
    ASSERT_TRUE(waitFor([&] { return project().parts->front().name == track.name; })) << "the track keeps its name";
    auto* stage = dynamic_cast<stage::Studio*>(app().studio());
    ASSERT_TRUE(stage);
    stage::PerformanceTake3 take;
    take.parts.push_back(track);
    take.bpm = 120;
    stage->setLastTake(take);
    ASSERT_TRUE(waitForItem(QStringLiteral("studio.take"))) << "no Insert take";
    choose(QStringLiteral("studio.export"), QStringLiteral("export:stem"));
    ASSERT_TRUE(waitFor([&] { return desk()->saving(); }, 2 * patience)) << "the stem export offers no save panel";
    EXPECT_EQ(desk()->meters().rfind("分轨 · ", 0), 0u) << "the readout is no stem's: " << desk()->meters();
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return !desk()->saving(); })) << "Escape leaves the save panel open";
    settle(800);
    shot("stem-readout");

    const QRectF bounds(0, 0, window()->width(), window()->height());
    const auto outside = [&] {
        QStringList out;
        for (QQuickItem* item : findAll(QStringLiteral("studio."))) {
            if (item->window() != window() || item->width() <= 0) continue;
            const QRectF r = sceneRect(item);
            if (!inside(r, bounds)) out << item->objectName() + QStringLiteral(" at ") + QString::fromStdString(describe(r));
        }
        return out;
    };
    for (const char* name : {"studio.take", "studio.trackName", "studio.meters", "studio.details", "studio.dock",
                             "studio.layout", "studio.handle", "studio.instruments", "studio.zoomIn", "studio.play"})
        EXPECT_TRUE(find(QString::fromLatin1(name))) << name << " is not shown";
    EXPECT_TRUE(outside().isEmpty()) << "outside the window: " << outside().join(QStringLiteral(" | ")).toStdString();

    // The name is cut short at its own size: it is elided, not drawn in a smaller font.
    QQuickItem* name = find(QStringLiteral("studio.trackName"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->property("truncated").toBool()) << "the long name is not cut short";
    const QFontMetricsF metrics(name->property("font").value<QFont>());
    EXPECT_GE(name->property("contentHeight").toDouble(), metrics.height() - 1) << "the name is drawn smaller";

    // The stem's loudness is the stem's track's: beside the next track's name it goes.
    QQuickItem* meters = find(QStringLiteral("studio.meters"));
    ASSERT_TRUE(meters);
    EXPECT_TRUE(meters->property("text").toString().startsWith(t("分轨 · ", "Stem · ")))
        << "the readout shows " << meters->property("text").toString().toStdString();
    QQuickItem* next = find(QStringLiteral("lanes.mute.1"));
    ASSERT_TRUE(next) << "no second track in the lanes";
    clickAt(onScreen(next, -2.0, 0.5));
    ASSERT_TRUE(waitFor([&] { return desk()->index() == 1; })) << "a click on the second track's name does not focus it";
    EXPECT_TRUE(waitFor([&] { return meters->property("text").toString() == t("尚未测量", "Not measured"); }))
        << "beside the second track the readout shows " << meters->property("text").toString().toStdString();
    shot("next-track");

    // Playing changes the header row's texts; the transport stays where the pointer is.
    QQuickItem* play = find(QStringLiteral("studio.play"));
    ASSERT_TRUE(play);
    const QRectF before = sceneRect(play);
    click(play);
    ASSERT_TRUE(waitFor([&] { return desk()->playing(); }, 2 * patience)) << "Play does not play";
    settle(800);
    shot("playing");
    const QRectF during = sceneRect(play);
    EXPECT_LT(std::abs(during.x() - before.x()), 1) << "Stop moved from " << describe(before) << " to " << describe(during);
    EXPECT_TRUE(outside().isEmpty()) << "outside the window while playing: "
                                     << outside().join(QStringLiteral(" | ")).toStdString();
    click(play);
    EXPECT_TRUE(waitFor([&] { return !desk()->playing(); })) << "Stop does not stop";

    // The curve editor's controls too.
    desk()->setTab(1);
    settle(800);
    shot("automation");
    std::vector<QQuickItem*> all;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        all.push_back(item);
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(window()->contentItem());
    const std::vector<std::string> lost = outOfReach(window(), all, {});
    std::string listed;
    for (const auto& l : lost) listed += l + " | ";
    EXPECT_TRUE(lost.empty()) << "out of reach with the curve editor open: " << listed;

    // Narrower, with the status row in the dock and below the editor: the row still gives way inside.
    for (const int width : {1100, this->window()->minimumWidth()}) {
        SCOPED_TRACE(width);
        window()->resize(width, 900);
        ASSERT_TRUE(waitFor([&] { return window()->width() == width; }));
        settle(800);
        shot("width-" + std::to_string(width));
        const QRectF now(0, 0, window()->width(), window()->height());
        for (const char* name : {"studio.take", "studio.trackName", "studio.details", "studio.dock"}) {
            QQuickItem* item = find(QString::fromLatin1(name));
            ASSERT_TRUE(item) << name << " is not shown";
            EXPECT_TRUE(inside(sceneRect(item), now)) << name << " at " << describe(sceneRect(item));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, DockHeaderFit,
                         ::testing::Values(quillmar::testing::Look{"ChineseDark", false, "candy"},
                                           quillmar::testing::Look{"EnglishLight", true, "rose"}),
                         lookName);

namespace {

class DeskCardFit : public InEachLook<Person> {};

}  // namespace

// The desk's one-property cards (the bar count, the chord) are as large as their form, not the full panels'
// card with the form lost in its top corner.
TEST_P(DeskCardFit, TheBarsAndChordCardsFitTheirForm) {
    startStudio();
    click(QStringLiteral("studio.instruments"));
    ASSERT_TRUE(waitForItem(QStringLiteral("stageLayer"))) << "no performance desk";
    settle(800);
    QQuickItem* rack = find(QStringLiteral("Rack"));
    ASSERT_TRUE(rack);
    QObject* studio = rack->property("studio").value<QObject*>();
    ASSERT_TRUE(studio);
    for (const char* word : {"bars", "chord"}) {
        SCOPED_TRACE(word);
        studio->setProperty("sheet", QString::fromLatin1(word));
        QQuickItem* panel = waitForItem(QStringLiteral("stagePanel"));
        ASSERT_TRUE(panel) << "no card";
        settle(700);
        shot(std::string("card-") + word);
        QQuickItem* form = panel->property("item").value<QQuickItem*>();
        ASSERT_TRUE(form);
        QQuickItem* card = panel->parentItem();
        EXPECT_LE(card->height(), form->implicitHeight() + 1) << "a card " << card->width() << "×" << card->height()
                                                              << " for a form " << form->implicitHeight() << " high";
        EXPECT_LE(card->width(), form->implicitWidth() + 1);
        key(QStringLiteral("Escape"));
        EXPECT_TRUE(waitFor([&] { return !find(QStringLiteral("stagePanel")); })) << "Escape leaves the card";
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, DeskCardFit,
                         ::testing::Values(quillmar::testing::Look{"ChineseDark", false, "candy"},
                                           quillmar::testing::Look{"EnglishLight", true, "rose"}),
                         lookName);

namespace {

class DuetFit : public InEachLook<FramePerson> {};

}  // namespace

// The duet's answer buttons stay where the person aimed: the first choice brings its Next and response
// below the row and its Original beside Play, and moves none of the answers.
TEST_P(DuetFit, TheAnswersStayWhereTheyWereAfterTheFirstChoice) {
    startStudio();
    ASSERT_TRUE(sizeWindow(GetParam().narrowest)) << "the window does not take its size";
    openTool(QStringLiteral("lessons"), QStringLiteral("tool.learn"));
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem* entry = waitForItem(QStringLiteral("learn.duet"));
    ASSERT_TRUE(entry) << "the learning centre offers no duet";
    click(entry);
    ASSERT_TRUE(waitForItem(QStringLiteral("DuetView3"))) << "the duet page does not open";
    // Heard in silence: the test looks at the page.
    QQuickItem* quiet = waitForItem(QStringLiteral("duet.quiet"));
    ASSERT_TRUE(quiet);
    if (!quiet->property("on").toBool()) click(quiet);
    settle(800);
    // A short window scrolls the page: the wheel brings the answers into sight first.
    QQuickItem* rest = waitForItem(QStringLiteral("duet.pick.0"));
    ASSERT_TRUE(rest) << "no answers";
    QQuickItem* page = rest->parentItem();
    while (page && !page->inherits("QQuickFlickable")) page = page->parentItem();
    ASSERT_TRUE(page);
    const auto inSight = [&] {
        const QRectF shown = sceneRect(page).intersected(QRectF(0, 0, window()->width(), window()->height()));
        return inside(sceneRect(rest), shown);
    };
    ASSERT_TRUE(wheelUntil(page, inSight)) << "the wheel never brings the answers into sight";
    settle(600);
    const QStringList names{QStringLiteral("duet.pick.60"), QStringLiteral("duet.pick.65"), QStringLiteral("duet.pick.0")};
    const auto places = [&] {
        std::vector<QRectF> out;
        for (const QString& name : names)
            if (QQuickItem* pick = find(name)) out.push_back(sceneRect(pick));
        return out;
    };
    const std::vector<QRectF> before = places();
    ASSERT_EQ(before.size(), 3u) << "the call offers no three answers";
    shot("before");
    click(QStringLiteral("duet.pick.65"));
    ASSERT_TRUE(waitForItem(QStringLiteral("duet.next"))) << "the choice brings no Next";
    settle(800);
    shot("after");
    const std::vector<QRectF> after = places();
    ASSERT_EQ(after.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(std::abs(after[i].x() - before[i].x()) < 1 && std::abs(after[i].y() - before[i].y()) < 1)
            << names[int(i)].toStdString() << " moved from " << describe(before[i]) << " to " << describe(after[i]);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DuetFit,
                         ::testing::Values(quillmar::testing::Look{"NarrowestChineseDark", false, "candy", true},
                                           quillmar::testing::Look{"WindowSizeEnglishLight", true, "rose", false}),
                         lookName);

namespace {

class PatternWindowFit : public FramePerson {};

}  // namespace

// The pattern workspace needs room for its workbench: a small window grows about its centre to the
// workbench's size while it is shown (within the screen), and gets its own size back when the person leaves.
TEST_F(PatternWindowFit, ASmallWindowGrowsForTheWorkbenchAndGetsItsSizeBackOnLeaving) {
    platform::defaults().set(std::string(frame::englishKey), true);
    startStudio();
    ASSERT_TRUE(sizeWindow(true)) << "the window does not take its size";
    const QSize narrow = window()->size();
    openTool(QStringLiteral("Strudel"), QStringLiteral("tool.strudel"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForItem(QStringLiteral("StrudelEditor3"))) << "no pattern workspace";
    EXPECT_TRUE(waitFor([&] { return window()->size() == QSize(1300, 840); }))
        << "the workspace shows in a window of " << window()->width() << "×" << window()->height();
    settle(800);
    shot("workspace");
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("StrudelEditor3")); })) << "Escape leaves the workspace open";
    EXPECT_TRUE(waitFor([&] { return window()->size() == narrow; }))
        << "the window stays " << window()->width() << "×" << window()->height() << " after leaving";
    shot("left");
}

namespace {

class LessonFit : public InEachLook<FramePerson> {};

}  // namespace

// A lesson passed at the window's own size: the passed panel over the completion bar takes room from the
// lesson's column, and "Save a copy" stays in sight above it, where the person's next step is.
TEST_P(LessonFit, SaveACopyStaysInSightOnceTheLessonPasses) {
    platform::defaults().set(std::string("studio.learn.v1.done"), std::string());
    platform::defaults().set(std::string("studio.learn.v1.current"), std::string());
    startStudio();
    ASSERT_TRUE(sizeWindow(false)) << "the window does not take its size";
    openTool(t("课程", "lessons"), QStringLiteral("tool.learn"));
    ASSERT_FALSE(HasFatalFailure());
    QQuickItem* resume = waitForItem(QStringLiteral("learn.resume"));
    ASSERT_TRUE(resume) << "the learning centre offers no first lesson";
    click(resume);
    QQuickItem* page = waitForItem(QStringLiteral("LessonExercise3"));
    ASSERT_TRUE(page) << "the lesson page does not open";
    click(QStringLiteral("learn.play"));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("learn.passed")) != nullptr; }, 3 * patience))
        << "hearing the first bar does not pass";
    if (QQuickItem* play = find(QStringLiteral("learn.play"));
        play && play->property("text").toString() == t("停止", "Stop"))
        click(play);
    settle(1200);
    shot("passed");
    QQuickItem* keep = waitForItem(QStringLiteral("practice.keep"));
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->property("text").toString(), t("保存一份", "Save a copy"));
    QQuickItem* scroller = keep->parentItem();
    while (scroller && !scroller->inherits("QQuickFlickable")) scroller = scroller->parentItem();
    ASSERT_TRUE(scroller);
    EXPECT_TRUE(inside(sceneRect(keep), sceneRect(scroller)))
        << "\"Save a copy\" at " << describe(sceneRect(keep)) << " lies outside the lesson's column "
        << describe(sceneRect(scroller)) << ", under its footer";
    // Where it is drawn, it keeps the lesson.
    click(keep);
    EXPECT_TRUE(waitFor([&] { return keep->property("text").toString() == t("已保存", "Saved"); }))
        << "a click on \"Save a copy\" keeps nothing";
}

INSTANTIATE_TEST_SUITE_P(Looks, LessonFit,
                         ::testing::Values(quillmar::testing::Look{"ChineseDark", false, "candy"},
                                           quillmar::testing::Look{"EnglishLight", true, "rose"}),
                         lookName);
