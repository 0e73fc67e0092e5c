/*
 * Drives the idea sheet in a real Qt Quick window over faked desk services, and checks what it
 * shows and how it answers clicks and keys. The base fixture builds the studio and desk but no
 * window: a test sets its language, calls open, then finds items by object name. The second
 * fixture adds an eight-bar project and a session that renders at once; its tests open the sheet,
 * set the phrase, offer candidates and then work on the resulting takes. The socket folder, the
 * model and the session factory are process-wide, so they are set before the window opens and
 * cleared afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "automation/LiveControl.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "engine/Bounce3.h"
#include "ideadesk/IdeaDesk3.h"
#include "ideadesk/IdeaDeskViews.h"
#include "ideas/IdeaSession3.h"
#include "ideas/NoteProposal3.h"
#include "ideas/PluginLibrary3.h"
#include "platform/model/fake/FakeModel3.h"
#include "ideas/IdeasFixture.h"
#include "stage/StageFixture.h"
#include "support/Screens.h"
#include "support/Tools.h"
#include "support/Patience.h"

namespace quillmar::ideadesk {
namespace {

using ideas::fixture::Project;
using testing::English;

// The ideas sheet over a real stage on fakes and an exercise desk of the four-bar fixture.
class IdeaDeskView : public stage::testing::StageTest {
public:
    // Declared ahead of the folder path below, whose initialiser calls it.
    quillmar::testing::TempFolder sockets;
    std::string folder = sockets.file("s");
    Project f;
    desk::testing::FakeDeskServices3 fakes;
    // The window holds plain pointers to the studio and the desk, so it has to go first. Members
    // are destroyed in reverse order, which keeps that true even without close.
    std::unique_ptr<stage::Studio> studio;
    std::shared_ptr<desk::Desk3> desk;
    std::unique_ptr<QQuickView> view;

    void SetUp() override {
        ::mkdir(folder.c_str(), 0700);
        ::setenv("QUILLMAR_SOCKET_DIR", folder.c_str(), 1);
        // The environment variable is set by now, so whatever the studio reads from it is this
        // test's own folder.
        studio = make();
        desk = desk::Desk3::exercise(f.opus, fakes.services());
        studio->setDesk(desk);
        desk->setSheet(desk::Sheet3::assistant);
    }
    // The window closes while the desk and studio it points to still exist. The live control is
    // shared by the whole process and would go on listening into the next test if it were not
    // stopped here.
    void TearDown() override {
        close();
        automation::LiveControl::shared().stop();
        ::unsetenv("QUILLMAR_SOCKET_DIR");
    }
    // A tall sheet shows the whole setup without scrolling.
    // Pages let go of are deleted before their engine, and those the teardown lets go of before the next ticks: their running animations need its QML state.
    void close() {
        // Deferred deletes normally wait for the event loop. Naming that event type with no
        // receiver delivers them now, for every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // May be called repeatedly in one test. It destroys the previous window first, so item
    // pointers taken before the call are dangling after it and must be looked up again.
    void open(const char* skin = "classic", int height = 630) {
        close();
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setResizeMode(QQuickView::SizeViewToRootObject);
        // Initial properties apply while the root object is being created, so they have to be set
        // before the source. The view gets bare pointers and does not own the desk or the studio.
        view->setInitialProperties({{"desk", QVariant::fromValue<QObject*>(desk.get())},
                                    {"studio", QVariant::fromValue<QObject*>(studio.get())},
                                    {"skin", QString::fromLatin1(skin)},
                                    {"sheetHeight", height}});
        view->setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_GUI_QML "/IdeaSheet.qml")));
        // QML errors would otherwise show up only as missing items; here each becomes a failure
        // with its own text.
        for (const auto& error : view->errors()) ADD_FAILURE() << error.toString().toStdString();
        view->show();
        QTest::qWait(300);
        // A failed ASSERT returns from this helper only. The calling test carries on, so tests
        // assert again on items they are about to use.
        ASSERT_TRUE(item(QStringLiteral("IdeaDesk3"))) << "IdeaDesk3 is registered and loads";
    }
    // By the visual tree: delegates and scrolled content are no QObject children of the sheet.
    static QQuickItem* search(QQuickItem* from, const QString& name) {
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = search(child, name)) return found;
        return nullptr;
    }
    QQuickItem* item(const QString& name) const { return search(view->rootObject(), name); }
    // A missing item gives a marker such as "<missing ideas.title>", so a comparison fails with
    // the name in its message and no null pointer is followed.
    QString text(const QString& name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // Keys go to the window and from there to the item with focus, so a test clicks the field
    // first.
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(view.get(), *c);
    }
    // Tells only that the item exists; it may be hidden.
    bool has(const char* name) const { return item(QString::fromLatin1(name)) != nullptr; }
    // Refuses hidden or disabled items, so a click also proves that the control could be used. The
    // event is sent to a point in the window, not to the item, so the item's centre has to lie
    // inside the window with nothing on top of it.
    void click(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        ASSERT_TRUE(target->isVisible() && target->isEnabled()) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        // Gives bindings and newly made delegates time to settle before the caller looks at the
        // result.
        QTest::qWait(80);
    }
};

TEST_F(IdeaDeskView, ShowsThePhraseInvitesAnAgentAndCloses) {
    English english(true);
    open("classic", 1500);
    // Asserted, not expected, because the lines below use some of these items without a null
    // check.
    ASSERT_TRUE(has("ideas.model") && has("ideas.track.2") && has("ideas.prepare") && has("ideas.waiting"));
    EXPECT_EQ(text("ideas.title"), QStringLiteral("AI Arrange"));
    EXPECT_EQ(text("ideas.scope"), QStringLiteral("Bars 1–4  ·  Piano"));
    EXPECT_EQ(text("ideas.guidance"),
              QStringLiteral("Leave blank to use the picker. Listen in full before keeping any note edits."));
    EXPECT_FALSE(item("ideas.model")->isVisible()) << "no on-device model on Linux";
    EXPECT_FALSE(item("ideas.track.2")->isEnabled()) << "the voice track is locked";

    // Typing a request: the guidance follows it, and the picker button empties it.
    click(QStringLiteral("ideas.prompt"));
    // The click before this gave the field focus; without it the keys would go elsewhere.
    type("crescendo");
    EXPECT_EQ(text("ideas.prompt"), QStringLiteral("crescendo"));
    QTest::qWait(50);
    EXPECT_EQ(text("ideas.guidance"), QStringLiteral("Request takes priority · Crescendo"));
    // The keys add to what is there, giving "crescendo not". The negation makes the request
    // unclear, which also disables the prepare button.
    type(" not");
    QTest::qWait(50);
    EXPECT_EQ(text("ideas.guidance"), QStringLiteral("Use one positive direction, or clear the request and pick one."));
    EXPECT_FALSE(item("ideas.prepare")->isEnabled());
    click(QStringLiteral("ideas.clearPrompt"));
    EXPECT_EQ(text("ideas.prompt"), QString());
    EXPECT_TRUE(item("ideas.prepare")->isEnabled());

    // The agent's section starts closed, and click rejects hidden items, so it has to be opened
    // before the invitation can be pressed.
    click(QStringLiteral("ideas.agent"));
    click(QStringLiteral("ideas.invite"));
    EXPECT_TRUE(item("ideas.waiting")->isVisible());
    EXPECT_TRUE(automation::LiveControl::shared().listening());
    // Inviting does two things, starts the listener and leaves an invitation on the desk; revoking
    // has to undo both.
    ASSERT_TRUE(desk->invitation());
    testing::save(view->grabWindow(), QStringLiteral("ideas-invitation-en-classic"));
    click(QStringLiteral("ideas.revoke"));
    EXPECT_FALSE(automation::LiveControl::shared().listening());
    EXPECT_FALSE(desk->invitation());

    click(QStringLiteral("ideas.close"));
    // The sheet does not close its own window. It reports the wish to its host, which counts it
    // here.
    EXPECT_EQ(view->rootObject()->property("dismissals").toInt(), 1);
}

TEST_F(IdeaDeskView, FullControlDisablesTheInvitation) {
    English english(true);
    // Switched on before the sheet opens, so the disabled button is checked as first drawn.
    studio->setAgentEnabled(true);
    open();
    ASSERT_TRUE(has("ideas.invite"));
    EXPECT_FALSE(item("ideas.invite")->isEnabled());
    EXPECT_EQ(text("ideas.disclosure"), QStringLiteral("Turn off full control in Project first."));
    studio->setAgentEnabled(false);
}

// The setup as it is drawn: the lock note under the bars, the direction in a picker titled for it, the
// request's example placeholder, the agent's section closed until asked for, each bar number once, and
// the sheet's buttons in the studio's own press style rather than the stock one.
TEST_F(IdeaDeskView, TheSetupDrawsItsNotePickerRequestAndAClosedAgentSection) {
    const struct {
        bool english;
        const char* lock;
        const char* picker;
        const char* placeholder;
        const char* direction;
        const char* first;
        const char* count;
    } cases[] = {
        {false, "仅勾选轨内的完整音符可改。其余音轨、跨界延音、混音和速度已锁定。", "主要方向", "可选指令，例如让古筝留白", "留白",
         "起始小节   1", "小节数   4"},
        {true, "Only whole notes on checked tracks can change. Other tracks, crossing notes, mix and tempo stay locked.",
         "First idea", "Optional request, e.g. give the zheng more space", "More space", "Start at bar   1",
         "Bar count   4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        English language(c.english);
        // A new window for each language, opened after the switch, so nothing drawn in the
        // previous language is left over.
        open("classic", 1500);
        EXPECT_EQ(text("ideas.lockNote"), QString::fromUtf8(c.lock));
        EXPECT_EQ(text("ideas.methodTitle"), QString::fromUtf8(c.picker));
        QQuickItem* picker = item("ideas.method");
        ASSERT_TRUE(picker);
        EXPECT_TRUE(picker->inherits("QQuickComboBox"));
        // The picker offers four directions.
        EXPECT_EQ(picker->property("count").toInt(), 4);
        EXPECT_EQ(picker->property("displayText").toString(), QString::fromUtf8(c.direction));
        EXPECT_EQ(item("ideas.prompt")->property("placeholderText").toString(), QString::fromUtf8(c.placeholder));
        // The labels say the bars; the steppers beside them show no number of their own.
        EXPECT_EQ(text("ideas.firstLabel"), QString::fromUtf8(c.first));
        EXPECT_EQ(text("ideas.countLabel"), QString::fromUtf8(c.count));
        // The stepper must exist before its type is checked, or a missing item would be followed
        // as a null pointer.
        for (const char* name : {"ideas.first", "ideas.count"}) {
            ASSERT_TRUE(item(QString::fromLatin1(name))) << name;
            EXPECT_FALSE(item(QString::fromLatin1(name))->inherits("QQuickSpinBox")) << name << " is a stock spin box";
        }

        // The agent's section opens and closes by its heading.
        EXPECT_FALSE(item("ideas.invite")->isVisible());
        EXPECT_FALSE(item("ideas.disclosure")->isVisible());
        click(QStringLiteral("ideas.agent"));
        EXPECT_TRUE(item("ideas.invite")->isVisible());
        EXPECT_TRUE(item("ideas.disclosure")->isVisible());
        // The same heading closes the section again, which also leaves it closed for the loop
        // below; that loop needs the controls to exist, not to be visible.
        click(QStringLiteral("ideas.agent"));
        EXPECT_FALSE(item("ideas.invite")->isVisible());

        for (const char* name : {"ideas.close", "ideas.prepare", "ideas.track.0", "ideas.invite", "ideas.agent",
                                 "plugins.install", "plugins.refresh", "plugins.example", "ideas.first.down",
                                 "ideas.first.up", "ideas.count.down", "ideas.count.up"}) {
            QQuickItem* control = item(QString::fromLatin1(name));
            ASSERT_TRUE(control) << name;
            EXPECT_FALSE(control->inherits("QQuickButton")) << name << " is a stock button";
            // Either form is accepted, a property named pose or a method without arguments.
            // indexOfMethod gives −1 when there is none.
            EXPECT_TRUE(control->property("pose").isValid() || control->metaObject()->indexOfMethod("pose()") >= 0)
                << name << " does not take the studio's press style";
        }

        // A direction chosen from the picker is the one the sheet uses.
        QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 3));
        // The signal was emitted directly, without opening the popup. Directions count from 0, so
        // 3 is the last of the four.
        QTest::qWait(30);
        EXPECT_EQ(item("IdeaDesk3")->property("model").value<QObject*>()->property("method").toInt(), 3);
    }
}

// With an on-device model at hand the sheet offers its switch, in both languages: the frame's own, not a
// stock one, turning the model on and off by mouse, Space and Enter.
TEST_F(IdeaDeskView, TheModelSwitchTurnsTheModelOnAndOffByMouseAndKeys) {
    // The slot is shared and read by the sheet, so it is filled before the window opens.
    ideadesk::IdeaDeskViews::model() = std::make_shared<platform::FakeModel3>();
    // Empties the slot when the test ends, an early return from an ASSERT included. Otherwise a
    // later test that expects the switch to be hidden would find it shown.
    struct Restore {
        ~Restore() { ideadesk::IdeaDeskViews::model().reset(); }
    } restore;
    const struct {
        bool english;
        const char* text;
    } cases[] = {
        {false, "用设备端模型识别指令，仅处理输入的文字"},
        {true, "Use the on-device model for the request text only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Chinese");
        English language(c.english);
        open("rose", 1500);
        QQuickItem* toggle = item(QStringLiteral("ideas.model"));
        ASSERT_TRUE(toggle);
        ASSERT_TRUE(toggle->isVisible());
        EXPECT_FALSE(toggle->inherits("QQuickSwitch")) << "a stock switch";
        EXPECT_EQ(toggle->property("text").toString(), QString::fromUtf8(c.text));
        QObject* ideas = item(QStringLiteral("IdeaDesk3"))->property("model").value<QObject*>();
        // Each newly opened sheet starts with the model off, although the pass before left it on.
        ASSERT_FALSE(ideas->property("model").toBool());
        click(QStringLiteral("ideas.model"));
        EXPECT_TRUE(ideas->property("model").toBool());
        EXPECT_TRUE(toggle->property("checked").toBool());
        // Reached by the keys, as Tab reaches it: the click's focus is let go first.
        toggle->setFocus(false);
        toggle->forceActiveFocus(Qt::TabFocusReason);
        // The click turned the model on, so Space has to turn it off and Enter on again. Each key
        // must flip the state, and a key that does nothing fails its check.
        QTest::keyClick(view.get(), Qt::Key_Space);
        QTest::qWait(30);
        EXPECT_FALSE(ideas->property("model").toBool()) << "Space";
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTest::qWait(30);
        EXPECT_TRUE(ideas->property("model").toBool()) << "Enter";
        EXPECT_TRUE(toggle->property("checked").toBool());
        testing::save(view->grabWindow(), QStringLiteral("ideas-model-switch-%1").arg(c.english ? "en" : "zh"));
    }
}

// A plug-in of sixteen steps lists them all inside the plug-in panel, and the panel inside the setup: the
// panel is as tall as what it holds.
TEST_F(IdeaDeskView, ASixteenStepPluginsStepsStayInsideItsPanel) {
    English english(true);
    // Sixteen different steps: step i has value i + 1 and offset i, so the first is value 1 at
    // offset 0 and the last value 16 at offset 15. A comma goes before every step but the first,
    // as JSON allows none at the end.
    std::string steps;
    for (int i = 0; i < 16; ++i)
        steps += std::string(i ? "," : "") + R"({"op":"velocity","value":)" + std::to_string(i + 1) +
                 R"(,"every":16,"offset":)" + std::to_string(i) + "}";
    // Installed before the sheet opens, so its card is there from the first drawing.
    ideas::PluginLibrary3::local().install(
        Bytes(R"({"api":1,"id":"demo.sixteen","name":"Sixteen","version":1,"steps":[)" + steps + "]}"));
    open("classic");
    QQuickItem* host = item(QStringLiteral("ideas.plugins"));
    QQuickItem* list = item(QStringLiteral("plugins.steps.demo.sixteen"));
    ASSERT_TRUE(host && list);
    // The panel and the list have different parents, so both rectangles are mapped to scene
    // coordinates before their edges are compared.
    const QRectF card = host->mapRectToScene(QRectF(0, 0, host->width(), host->height()));
    const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    // The text has to wrap. On a single line it would fit the panel easily and the check below
    // would say little.
    EXPECT_GT(list->property("lineCount").toInt(), 1);
    // Half a pixel is allowed for rounding in the layout.
    EXPECT_LE(shown.bottom(), card.bottom() + 0.5) << "the steps run " << shown.bottom() - card.bottom() << " below the panel";
    QQuickItem* remove = item(QStringLiteral("plugins.remove.demo.sixteen"));
    ASSERT_TRUE(remove);
    // The remove button is held to the same lower edge.
    EXPECT_LE(remove->mapRectToScene(QRectF(0, 0, remove->width(), remove->height())).bottom(), card.bottom() + 0.5);
    testing::save(view->grabWindow(), QStringLiteral("ideas-setup-sixteen-steps"));
}

TEST_F(IdeaDeskView, LooksInBothLanguagesAndSkins) {
    for (const bool english : {false, true}) {
        English language(english);
        for (const char* skin : {"classic", "rose"}) {
            open(skin);
            const QImage image = view->grabWindow();
            // A plain check that something was drawn: an empty window has too few colours to pass.
            // The saved pictures are for looking at.
            EXPECT_GT(testing::colours(image), 3);
            testing::save(image, QStringLiteral("ideas-setup-%1-%2").arg(english ? "en" : "zh", skin));
        }
    }
}


// An audition player that never starts: takes become keepable here through an export.
struct SilentPlayer final : ideas::IdeaSession3::Player {
    // Neither callback is ever called, so the session gets no word of playback and no take can
    // count as heard that way.
    void run(Bytes, double, double, float, std::string, std::function<void(bool)>,
             std::function<void(std::optional<std::string>)>) override {}
    void stop() override {}
    // A fixed −1, as there is no position to report.
    double position() const override { return -1; }
};

// The sheet over an eight-bar project whose session renders every take at once; the phrase is bars 5–8.
class IdeaReview : public IdeaDeskView {
public:
    quillmar::testing::TempFolder saves;
    document::Opus eight;
    Uuid low, high;  // piano notes inside bars 5–8

    // The base fixture runs first, because the project below is built from its score and installed
    // on its desk.
    void SetUp() override {
        IdeaDeskView::SetUp();
        // The sheet's session comes from this factory, so it has to be in place before a test
        // calls open.
        IdeaDeskViews::sessions() = [] {
            ideas::IdeaSession3::Seams seams;
            seams.player = [] { return std::make_shared<SilentPlayer>(); };
            // Delayed work is dropped, not run later, so no timer can change the session while a
            // test is looking at it.
            seams.after = [](double, std::function<void()>) {};
            seams.render = [](const document::Opus&, const std::vector<ideas::Candidate3>& c, bool, std::stop_token) {
                // One clip more than there are candidates: clip 0 is the original and clip i + 1
                // belongs to candidate i.
                std::vector<ideas::Audition3::Clip> clips(c.size() + 1);
                for (std::size_t i = 0; i < clips.size(); ++i) {
                    // A tenth of a second at the render rate, each take at its own level.
                    engine::Bounce3 take;
                    // The level names the take: 0.1 for the original, 0.2 for the first candidate,
                    // 0.3 for the second. The export test reads it back from the saved file.
                    take.left.assign(4410, 0.1f * float(i + 1));
                    take.right = take.left;
                    clips[i].wav = take.wav(engine::Bounce3::renderRate, 24);
                    // These figures are fixed and do not describe the samples: 14 seconds stands
                    // beside a tenth of a second of sound. The sheet rounds them, −16.43 to −16.4
                    // and 0.8413 to ×0.841.
                    clips[i].seconds = 14;
                    clips[i].lufs = -16.43;
                    clips[i].peak = -1.07;
                    clips[i].gain = 0.8413f;
                }
                return clips;
            };
            return std::make_unique<ideas::IdeaSession3>(seams);
        };
        eight = f.opus;
        // The fixture's first bar, repeated eight times.
        eight.bars.set(std::vector<document::Bar3>(8, f.opus.bars->front()));
        auto& notes = eight.parts.edit()[0].notes.edit();
        // At four beats a bar, bars 5–8 cover beats 16 up to 32, so notes at 17 and 25 both fall
        // inside the phrase.
        notes.push_back(ideas::fixture::tone(17, 50));
        notes.push_back(ideas::fixture::tone(25, 52));
        // The ids are read once both notes are in, counting from the end, because the fixture's
        // own notes come before them.
        low = notes[notes.size() - 2].id;
        high = notes.back().id;
        // The checked score is both kept and installed, so a test can later compare the desk's
        // score with it to show that nothing changed.
        eight = eight.checked();
        desk->install(eight);
    }
    // The factory is cleared first, so later tests do not get the silent session; the base then
    // closes the window and the rest.
    void TearDown() override {
        IdeaDeskViews::sessions() = nullptr;
        IdeaDeskView::TearDown();
    }
    // Valid only while a sheet is open, and a different object after each open.
    IdeaDesk3* model() const {
        return qobject_cast<IdeaDesk3*>(item(QStringLiteral("IdeaDesk3"))->property("model").value<QObject*>());
    }
    // Builds a candidate that changes one note's velocity and nothing else. It reads the phrase
    // from the sheet, so the first bar and the count have to be set before the call, or the note
    // may lie outside the selection.
    ideas::Candidate3 idea(const Uuid& note, std::int64_t velocity, const char* name) const {
        const ideas::Selection3 scope = model()->selection();
        document::Tone3 t;
        // Searches the first track only, which is where both added notes are. An id not found
        // there would leave a default note.
        for (const auto& each : *eight.parts->front().notes)
            if (each.id == note) t = each;
        t.velocity = velocity;
        // The proposal carries the selection's own base, and the candidate is made against the
        // desk's current score, so it has to be built anew once that score changes.
        return ideas::Candidate3(desk->session().current().score, scope,
                                 ideas::NoteProposal3{1, scope.base, {ideas::fixture::write(f.piano, t)}}, name);
    }
    // Hands the takes to the session and waits until it is no longer busy, then a little longer
    // for the sheet to draw them. A timeout ends only this helper, not the test.
    void offer(std::vector<ideas::Candidate3> candidates) {
        model()->session().prepare(desk->session().current().score, std::move(candidates), "Local agent");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model()->session().busy(); }, quillmar::testing::patience));
        QTest::qWait(150);
    }
    // Stricter than has: the item must exist and be visible.
    bool shown(const char* name) const {
        QQuickItem* found = item(QString::fromLatin1(name));
        return found && found->isVisible();
    }
    // The file dialog and its panel are looked up as QObject children, since the search by name
    // walks visual items only.
    QObject* exporter() const { return view->rootObject()->findChild<QObject*>(QStringLiteral("exportFile3")); }
    QObject* panel() const { return view->rootObject()->findChild<QObject*>(QStringLiteral("exportFile3.panel")); }
};

TEST_F(IdeaReview, TakesTheirFiguresComparisonAndConflict) {
    English english(true);
    open("classic", 1100);
    // Counted from 0, so first bar 4 with a count of 4 is bars 5–8.
    model()->setFirst(4);
    model()->setCount(4);
    // These two touch different notes and can be merged. They are built now and offered near the
    // end of the test.
    const ideas::Candidate3 a = idea(low, 30, "A");
    const ideas::Candidate3 b = idea(high, 31, "B");
    // The first erases the note the second changes: the two cannot be merged.
    const ideas::Selection3 scope = model()->selection();
    const ideas::Candidate3 erased(desk->session().current().score, scope,
                                   ideas::NoteProposal3{1, scope.base, {ideas::fixture::erase(f.piano, low)}}, "A");
    offer({erased, idea(low, 31, "B")});
    ASSERT_TRUE(shown("ideas.reviewColumn"));
    EXPECT_TRUE(shown("ideas.take.0") && shown("ideas.take.1") && shown("ideas.take.2"));
    // Takes 0 to 2 are the original, A and B; a fourth would be the merged one.
    EXPECT_FALSE(has("ideas.take.3"));
    EXPECT_EQ(text("ideas.take.0"), QStringLiteral("Original"));
    EXPECT_TRUE(shown("ideas.conflict")) << "two ideas that did not merge";
    EXPECT_EQ(text("ideas.origin"), QStringLiteral("Local agent"));
    EXPECT_EQ(text("ideas.figures"), QStringLiteral("14.0 s    -16.4 LUFS    -1.07 dBTP    ×0.841"));
    EXPECT_EQ(text("ideas.changeHeader"), QStringLiteral("A   ·   1 change"));
    EXPECT_EQ(item("ideas.changes")->property("count").toInt(), 1);

    // The marker runs over the phrase's bars and stops at its last one.
    EXPECT_EQ(text("ideas.compareLabel"), QStringLiteral("Compare at bar  5"));
    QQuickItem* stepper = item("ideas.compare");
    ASSERT_TRUE(stepper);
    EXPECT_FALSE(stepper->inherits("QQuickSpinBox")) << "a stock spin box";
    EXPECT_FALSE(item("ideas.compare.down")->isEnabled()) << "the marker is at the phrase's first bar";
    stepper->forceActiveFocus();
    // Five presses from bar index 4 would reach 9, but the marker stops at 7, the phrase's last
    // bar, shown as 8.
    for (int i = 0; i < 5; ++i) QTest::keyClick(view.get(), Qt::Key_Up);
    QTest::qWait(50);
    EXPECT_EQ(text("ideas.compareLabel"), QStringLiteral("Compare at bar  8"));
    EXPECT_EQ(model()->session().compareBar(), 7);
    EXPECT_FALSE(item("ideas.compare.up")->isEnabled()) << "the marker is at the phrase's last bar";
    // The buttons move by one bar: 7 to 6 here, and back to 7 below.
    click(QStringLiteral("ideas.compare.down"));
    EXPECT_EQ(model()->session().compareBar(), 6);
    EXPECT_EQ(text("ideas.compareLabel"), QStringLiteral("Compare at bar  7"));
    click(QStringLiteral("ideas.compare.up"));
    EXPECT_EQ(model()->session().compareBar(), 7);
    click(QStringLiteral("ideas.take.2"));
    EXPECT_EQ(model()->session().compareBar(), 7) << "the marker stays when the take changes";
    EXPECT_EQ(text("ideas.changeHeader"), QStringLiteral("B   ·   1 change"));

    click(QStringLiteral("ideas.take.0"));
    EXPECT_TRUE(shown("ideas.original"));
    EXPECT_FALSE(shown("ideas.changes"));
    EXPECT_FALSE(shown("ideas.keep")) << "the original is not a take to keep";
    EXPECT_FALSE(shown("ideas.confirmHeard"));
    // The original cannot be kept, but it can still be exported.
    EXPECT_TRUE(item("ideas.export")->isEnabled());
    testing::save(view->grabWindow(), QStringLiteral("ideas-review-original-en-classic"));

    // Replaces the earlier takes. The third candidate merges A and B against the current score and
    // becomes take 3.
    offer({a, b, a.merged(b, desk->session().current().score)});
    EXPECT_EQ(text("ideas.take.3"), QStringLiteral("A + B"));
    EXPECT_FALSE(shown("ideas.conflict"));

    // Discarding takes the takes away under the row: back to the setup with nothing kept.
    click(QStringLiteral("ideas.discard"));
    QTest::qWait(100);
    EXPECT_TRUE(shown("ideas.setupColumn"));
    EXPECT_FALSE(has("ideas.take.1"));
    // The desk still has the installed score, so preparing and discarding takes left the project
    // alone.
    EXPECT_EQ(desk->session().current().score, eight);
}

TEST_F(IdeaReview, AnExportedTakeConfirmedAsHeardIsKeptAndClosesTheSheet) {
    English english(true);
    open("classic", 1100);
    model()->setFirst(4);
    model()->setCount(4);
    offer({idea(low, 30, "A")});
    EXPECT_TRUE(shown("ideas.take.1"));
    EXPECT_FALSE(has("ideas.take.2")) << "one proposal: the original and A";
    EXPECT_FALSE(shown("ideas.conflict"));
    ASSERT_TRUE(shown("ideas.keep"));
    EXPECT_FALSE(item("ideas.keep")->isEnabled());
    EXPECT_FALSE(shown("ideas.confirmHeard"));
    // Points the dialog at a temporary folder, so the export stays out of the user's own folders.
    exporter()->setProperty("folder", QUrl::fromLocalFile(QString::fromStdString(saves.path().string())));

    // A cancelled save marks nothing.
    click(QStringLiteral("ideas.export"));
    // The dialog opens some time after the click, and rejecting it before it is visible would test
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel()->property("visible").toBool(); }, quillmar::testing::patience));
    QMetaObject::invokeMethod(panel(), "reject");
    QTest::qWait(100);
    EXPECT_FALSE(shown("ideas.confirmHeard"));
    EXPECT_FALSE(model()->saving());

    click(QStringLiteral("ideas.export"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel()->property("visible").toBool(); }, quillmar::testing::patience));
    QMetaObject::invokeMethod(panel(), "accept");
    const auto saved = saves.path() / "Velun-1.wav";
    // The file can exist before it is fully written, so the wait is also for the end of saving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(saved) && !model()->saving(); }, quillmar::testing::patience));
    // Written at the session's rate, as every export of the session is, and 24-bit.
    std::ifstream in(saved, std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(in), {});
    // The samples start after a 44-byte header; a shorter file could not be read at the offsets
    // below.
    ASSERT_GE(file.size(), 44u);
    // Reads a little-endian number by going from the last byte to the first: 80 BB 00 00 gives
    // 0x0000BB80, which is 48000. The cast to an unsigned byte stops a negative char from
    // spreading its sign over the upper bits.
    const auto word = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | std::uint8_t(file[at + std::size_t(k)]);
        return v;
    };
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(word(24, 4), std::uint32_t(desk->rate()));
    EXPECT_EQ(desk->rate(), 48000);
    // In the WAV header, offset 22 holds the channel count, 24 the sample rate and 34 the bits per
    // sample.
    EXPECT_EQ(word(22, 2), 2u);
    EXPECT_EQ(word(34, 2), 24u);
    // Its tenth of a second lasts as long at 48 kHz and keeps take A's level, whatever the header says.
    const std::size_t frames = (file.size() - 44) / 6;
    // A frame is two channels of three bytes, so six bytes. The clip had 4410 frames at 44.1 kHz,
    // a tenth of a second, and that is 4800 at 48 kHz.
    EXPECT_EQ(frames, 4'800u);
    // Taken from the middle, away from the ends, where a rate conversion has no neighbouring
    // samples on one side. Shifting up by 8 puts the 24-bit sign at the top, and shifting back
    // extends it, so FFFFFF reads as −1.
    const auto middle = std::int32_t(word(44 + frames / 2 * 6, 3) << 8) >> 8;
    // Full scale is 2^23. A level of 0.2 identifies take A; the original would read 0.1.
    EXPECT_NEAR(double(middle) / 8'388'608.0, 0.2, 1e-3);
    ASSERT_TRUE(shown("ideas.confirmHeard"));
    EXPECT_FALSE(item("ideas.keep")->isEnabled()) << "saved is not yet heard";
    testing::save(view->grabWindow(), QStringLiteral("ideas-review-exported-en-classic"));

    // Three steps in order: exporting offers the confirmation, confirming hides it and enables
    // keeping, and only then can the take be kept.
    click(QStringLiteral("ideas.confirmHeard"));
    EXPECT_FALSE(shown("ideas.confirmHeard"));
    ASSERT_TRUE(item("ideas.keep")->isEnabled());
    // Both scores are copied before the click, because keeping changes the desk and dismisses the
    // sheet.
    const document::Opus before = desk->session().current().score;
    const document::Opus kept = model()->session().candidate()->score;
    click(QStringLiteral("ideas.keep"));
    EXPECT_EQ(desk->session().current().score, kept);
    EXPECT_EQ(view->rootObject()->property("dismissals").toInt(), 1);
    // A single step back restores the earlier score, so keeping a take is one entry in the
    // history.
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, before);
}

TEST_F(IdeaReview, LooksInBothLanguagesAndSkins) {
    for (const bool english : {false, true}) {
        English language(english);
        for (const char* skin : {"classic", "rose"}) {
            open(skin);
            // Each open makes a new sheet, so the phrase has to be set again before candidates are
            // built from it.
            model()->setFirst(4);
            model()->setCount(4);
            offer({idea(low, 30, "A"), idea(high, 31, "B")});
            // Selects take A, so the picture shows a proposal with its changes and not the
            // original.
            click(QStringLiteral("ideas.take.1"));
            const QImage image = view->grabWindow();
            EXPECT_GT(testing::colours(image), 3);
            testing::save(image, QStringLiteral("ideas-review-%1-%2").arg(english ? "en" : "zh", skin));
        }
    }
}

}  // namespace
}  // namespace quillmar::ideadesk
