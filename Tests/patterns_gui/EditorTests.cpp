#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "desk/Desk3.h"
#include "frame_gui/Scene.h"
#include "patterns/Strudel3.h"
#include "patterns/StrudelControl3.h"
#include "patterns/StrudelDrafts3.h"
#include "patterns/StrudelPanel3.h"
#include "support/Screens.h"
#include "support/Tools.h"
#include "support/Patience.h"

namespace quillmar::patterns {
namespace {

using quillmar::testing::English;
using quillmar::testing::save;
using quillmar::testing::Scene;

StrudelPanelServices3 silent() {
    StrudelPanelServices3 s = StrudelPanelServices3::real();
    s.player = nullptr;
    return s;
}

// Thirty lines: a drum line every tenth, so a find for "hh" has three matches to step through.
std::string longDraft() {
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += i % 10 == 5 ? "s(\"bd hh sd hh\") // line " + std::to_string(i) + "\n"
                            : "note(\"c4 e4\") // line " + std::to_string(i) + "\n";
    return text;
}

// The workbench over one long draft, in a window that has the keyboard.
struct Bench {
    explicit Bench(const QString& skin = QStringLiteral("classic"), QSize size = {1300, 840})
        : desk(document::Opus().checked()), drafts(root.path()) {
        drafts.load(desk.session().current().score, 0);
        drafts.setText(longDraft());
        drafts.setPosition({});
        panel = std::make_unique<StrudelPanel3>(desk, drafts, silent());
        scene = std::make_unique<Scene>(QStringLiteral("Workspace.qml"),
                                        QVariantMap{{QStringLiteral("skin"), skin},
                                                    {QStringLiteral("panel"), QVariant::fromValue<QObject*>(panel.get())},
                                                    {QStringLiteral("w"), size.width()}, {QStringLiteral("h"), size.height()}});
        window()->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window(), quillmar::testing::patience));
        scene->settle(150);
        editor = scene->find<QQuickItem>("StrudelEditor3");
        area = scene->find<QQuickItem>("strudel.editor");
        field = scene->find<QQuickItem>("strudel.query");
        control = editor ? editor->property("control").value<StrudelControl3*>() : nullptr;
        EXPECT_NE(control, nullptr);
        area->forceActiveFocus();
        scene->settle();
    }
    QQuickWindow* window() { return &scene->view(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(window(), k, m);
        scene->settle(40);
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(window(), *c);
        scene->settle(40);
    }
    bool searching() const { return editor->property("searching").toBool(); }
    bool failed() const { return editor->property("failed").toBool(); }
    int caret() const { return control->selection().location; }
    QQuickItem* item(const char* name) const { return Scene::search(editor, QString::fromLatin1(name)); }
    bool shown(const char* name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->opacity() > 0;
    }

    quillmar::testing::TempFolder root;
    desk::Desk3 desk;
    StrudelDrafts3 drafts;
    std::unique_ptr<StrudelPanel3> panel;
    std::unique_ptr<Scene> scene;
    QQuickItem* editor = nullptr;
    QQuickItem* area = nullptr;
    QQuickItem* field = nullptr;
    StrudelControl3* control = nullptr;
};

qsizetype nth(const QString& text, const QString& what, int n) {
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i) at = text.indexOf(what, at + 1);
    return at;
}

// Find steps through the matches both ways and wraps round; go to line jumps and closes; a line that is
// not there keeps the bar open with the no-match symbol; Escape gives the caret back to the text.
TEST(StrudelEditor, TheNavigationBarFindsAndGoesToLinesFromTheKeyboard) {
    English language(true);
    Bench b;
    const QString text = QString::fromStdString(longDraft());
    ASSERT_TRUE(b.shown("strudel.line"));
    ASSERT_TRUE(b.shown("strudel.find"));
    EXPECT_FALSE(b.shown("strudel.query"));
    EXPECT_EQ(b.item("strudel.line")->property("label").toString(), "Ln 1 · Col 1");

    b.key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(b.searching());
    EXPECT_TRUE(b.field->hasActiveFocus());
    EXPECT_EQ(b.field->property("placeholderText").toString(), "Find");
    EXPECT_TRUE(b.shown("strudel.previous"));
    b.scene->settle(400);  // the line button has faded out
    EXPECT_FALSE(b.shown("strudel.line"));
    b.type("HH");
    b.key(Qt::Key_Return);
    EXPECT_EQ(b.caret(), nth(text, "hh", 0));
    EXPECT_EQ(b.control->selection().length, 2);
    EXPECT_TRUE(b.searching());  // a find leaves the bar open
    for (const char* name : {"strudel.query", "strudel.previous", "strudel.next", "strudel.close"})
        EXPECT_TRUE(b.shown(name)) << name;
    save(b.scene->grab(), QStringLiteral("strudel-find-1300x840-en-classic"));

    b.key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(b.caret(), nth(text, "hh", 1));
    for (int i = 0; i < 5; ++i) b.key(Qt::Key_G, Qt::ControlModifier);  // six matches: round to the first
    EXPECT_EQ(b.caret(), nth(text, "hh", 0));
    b.key(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);  // and back round to the last
    EXPECT_EQ(b.caret(), nth(text, "hh", 5));

    // Go to line, after a find: the field starts empty.
    b.key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(b.searching());
    EXPECT_EQ(b.editor->property("byLine").toBool(), true);
    EXPECT_EQ(b.field->property("text").toString(), "");
    EXPECT_EQ(b.field->property("placeholderText").toString(), "Line");
    EXPECT_FALSE(b.shown("strudel.previous"));
    b.type("0");
    b.key(Qt::Key_Return);
    EXPECT_TRUE(b.failed());
    EXPECT_TRUE(b.searching());
    ASSERT_TRUE(b.shown("strudel.noMatch"));
    EXPECT_EQ(b.item("strudel.noMatch")->property("label").toString(), "No match");
    save(b.scene->grab(), QStringLiteral("strudel-no-line-1300x840-en-classic"));
    b.key(Qt::Key_Backspace);
    EXPECT_FALSE(b.failed());  // a changed query clears it
    EXPECT_FALSE(b.shown("strudel.noMatch"));
    b.type("12");
    b.key(Qt::Key_Return);
    EXPECT_FALSE(b.searching());
    EXPECT_EQ(b.caret(), text.indexOf("note(\"c4 e4\") // line 12"));
    EXPECT_TRUE(b.area->hasActiveFocus());
    EXPECT_EQ(b.control->line(), 12);
    EXPECT_EQ(b.item("strudel.line")->property("label").toString(), "Ln 12 · Col 1");

    // The query waits for the next opening in the same mode; Escape closes and gives the caret back.
    b.key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(b.field->property("text").toString(), "12");
    b.key(Qt::Key_Escape);
    EXPECT_FALSE(b.searching());
    EXPECT_TRUE(b.area->hasActiveFocus());
    EXPECT_FALSE(b.field->hasActiveFocus());
    // Typing goes into the text again, at the caret.
    b.type("x");
    EXPECT_EQ(b.panel->code().substr(static_cast<std::size_t>(text.indexOf("note(\"c4 e4\") // line 12")), 5), "xnote");
}

// The search bar open over a found match, then over a line that is not there.
TEST(StrudelEditor, SearchBarScreensInBothLanguages) {
    for (bool english : {false, true}) {
        English language(english);
        const QString lang = english ? QStringLiteral("en-") : QStringLiteral("zh-");
        for (const QString& skin : {QStringLiteral("classic"), QStringLiteral("sky")}) {
            Bench b(skin);
            b.key(Qt::Key_F, Qt::ControlModifier);
            EXPECT_EQ(b.field->property("placeholderText").toString(), english ? "Find" : "查找");
            b.type("hh");
            b.key(Qt::Key_Return);
            b.key(Qt::Key_G, Qt::ControlModifier);
            ASSERT_FALSE(b.failed());
            EXPECT_EQ(b.item("strudel.next")->property("label").toString(), english ? "Next match" : "下一个");
            EXPECT_EQ(b.item("strudel.previous")->property("label").toString(), english ? "Previous match" : "上一个");
            EXPECT_EQ(b.item("strudel.close")->property("label").toString(), english ? "Back to source" : "返回源码");
            b.scene->settle(300);
            save(b.scene->grab(), QStringLiteral("strudel-search-1300x840-") + lang + skin);

            b.key(Qt::Key_L, Qt::ControlModifier);
            EXPECT_EQ(b.field->property("placeholderText").toString(), english ? "Line" : "行号");
            EXPECT_EQ(b.item("strudel.next")->property("label").toString(), english ? "Go" : "跳转");
            b.type("99");
            b.key(Qt::Key_Return);
            ASSERT_TRUE(b.failed());
            EXPECT_EQ(b.item("strudel.noMatch")->property("label").toString(), english ? "No match" : "没有匹配项");
            b.scene->settle(300);
            save(b.scene->grab(), QStringLiteral("strudel-search-line-1300x840-") + lang + skin);

            b.key(Qt::Key_Escape);
            EXPECT_EQ(b.item("strudel.line")->property("label").toString(),
                      english ? QStringLiteral("Ln 5 · Col 13") : QStringLiteral("行 5 · 列 13"));
        }
    }
}

// The gutter from 365 points of width and the hint strip from 222 of height, with a position; without
// one there is neither bar nor gutter, and the hint strip is always there.
TEST(StrudelEditor, WhatShowsAtWhichSize) {
    English language(true);
    quillmar::testing::TempFolder root;
    StrudelDrafts3 drafts(root.path());
    drafts.load(document::Opus().checked(), 0);
    drafts.setText(longDraft());
    struct Case {
        bool store;
        int w, h;
        bool navigation, gutter, hints;
    };
    for (const Case& c : std::vector<Case>{{true, 364, 400, true, false, true},
                                           {true, 365, 400, true, true, true},
                                           {true, 500, 221, true, true, false},
                                           {true, 500, 222, true, true, true},
                                           {false, 500, 120, false, false, true},
                                           {false, 800, 400, false, false, true}}) {
        Scene scene(QStringLiteral("Editor.qml"),
                    {{QStringLiteral("store"), QVariant::fromValue<QObject*>(c.store ? &drafts : nullptr)},
                     {QStringLiteral("text"), QString::fromStdString(drafts.text())},
                     {QStringLiteral("w"), c.w}, {QStringLiteral("h"), c.h}});
        scene.settle(100);
        const auto shown = [&](const char* name) {
            QQuickItem* item = Scene::search(scene.root(), QString::fromLatin1(name));
            return item && item->isVisible();
        };
        const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h) + (c.store ? " with a store" : "");
        EXPECT_EQ(shown("strudel.navigation"), c.navigation) << at;
        EXPECT_EQ(shown("strudel.gutter"), c.gutter) << at;
        EXPECT_EQ(shown("strudel.hints"), c.hints) << at;
        EXPECT_EQ(Scene::search(scene.root(), QStringLiteral("strudel.editor"))->property("text").toString().size(),
                  static_cast<qsizetype>(drafts.text().size())) << at;
    }
}

// The choices at the caret are chips named after their labels that insert their text; the viewport is
// read back once for several changes in one turn.
TEST(StrudelEditor, ChipsInsertAndTheViewportIsReadBackOncePerTurn) {
    English language(true);
    Bench b;
    for (const char* name : {"strudel.line", "strudel.find", "strudel.query", "strudel.gutter", "strudel.hint"})
        EXPECT_NE(b.item(name), nullptr) << name;
    // The caret starts at the draft's saved place, the start: a pattern can begin here.
    for (const char* label : {"note", "s", "stack", "sound", "setcpm"})
        EXPECT_TRUE(b.shown((std::string("strudel.completion.") + label).c_str())) << label;
    EXPECT_EQ(b.item("strudel.hint")->property("text").toString(), "One cycle = four quarter notes");
    // The word at the caret is "note", followed by its parenthesis: a head replaces the name only.
    QQuickItem* chip = b.item("strudel.completion.stack");
    ASSERT_NE(chip, nullptr);
    QMetaObject::invokeMethod(chip, "clicked");
    b.scene->settle(400);
    EXPECT_EQ(b.panel->code().substr(0, 14), "stack(\"c4 e4\")");
    EXPECT_TRUE(b.area->hasActiveFocus());
    EXPECT_EQ(b.control->column(), 6);
    // Now the typed word filters the heads, and the others' chips are gone.
    EXPECT_TRUE(b.shown("strudel.completion.stack"));
    EXPECT_FALSE(b.shown("strudel.completion.note"));
    // One undo takes the choice back.
    b.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(b.panel->code(), longDraft());

    auto* flick = b.scene->find<QQuickItem>("strudel.scroll");
    ASSERT_NE(flick, nullptr);
    QSignalSpy marks(b.control, &StrudelControl3::marksChanged);
    QSignalSpy saved(&b.drafts, &StrudelDrafts3::changed);
    flick->setProperty("contentY", 40);
    flick->setProperty("contentY", 80);
    b.control->select(20, 0);
    b.control->select(30, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(marks.count(), 1);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(b.drafts.position(), (StrudelPosition3{30, 0, 80}));
    EXPECT_GT(b.control->marks().front().number, 1);
    EXPECT_LE(b.control->marks().front().y, 0);
    // Nothing changed, nothing published.
    b.control->viewportChanged();
    b.scene->settle(50);
    EXPECT_EQ(marks.count(), 1);
    EXPECT_EQ(saved.count(), 1);
}

// Each draft comes back at its own saved place when it is chosen again, the same text or not; a saved
// scroll beyond a short text ends at the largest offset, and that is what is saved next.
TEST(StrudelEditor, EachDraftComesBackAtItsOwnPlace) {
    English language(true);
    quillmar::testing::TempFolder root;
    desk::Desk3 desk(document::Opus().checked());
    StrudelDrafts3 drafts(root.path());
    drafts.load(desk.session().current().score, 0);
    drafts.setText(longDraft());
    drafts.setPosition({40, 2, 0});
    drafts.insert("s(\"bd\")\nnote(\"c4\")\n", "Short");
    drafts.setPosition({3, 0, 240});
    drafts.insert(longDraft(), "Twin");
    drafts.setPosition({100, 0, 0});
    ASSERT_EQ(drafts.items().size(), 3u);
    const Uuid first = drafts.items()[0].id, second = drafts.items()[1].id, twin = drafts.items()[2].id;
    drafts.select(first);
    ASSERT_EQ(drafts.selected(), first);
    StrudelPanel3 panel(desk, drafts, silent());
    Scene scene(QStringLiteral("Workspace.qml"),
                {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}, {QStringLiteral("w"), 1300}, {QStringLiteral("h"), 840}});
    scene.settle(150);
    auto* control = scene.find<QQuickItem>("StrudelEditor3")->property("control").value<StrudelControl3*>();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->selection(), (StrudelMatch3{40, 2}));

    drafts.select(second);
    scene.settle(150);
    ASSERT_EQ(drafts.selected(), second) << drafts.error();
    EXPECT_EQ(panel.code(), "s(\"bd\")\nnote(\"c4\")\n");
    EXPECT_EQ(control->selection(), (StrudelMatch3{3, 0}));
    EXPECT_EQ(drafts.position(), (StrudelPosition3{3, 0, 0}));  // the short text cannot scroll at all

    drafts.select(twin);  // the same text as the first draft
    scene.settle(150);
    EXPECT_EQ(control->selection(), (StrudelMatch3{100, 0}));
    drafts.select(first);
    scene.settle(150);
    EXPECT_EQ(control->selection(), (StrudelMatch3{40, 2}));
    EXPECT_EQ(drafts.position(), (StrudelPosition3{40, 2, 0}));
}

}  // namespace
}  // namespace quillmar::patterns
