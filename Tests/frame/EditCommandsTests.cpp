/*
 * Checks which undo and redo items the Edit menu offers for a given focus, and that performing an
 * item steps the history it names. Each table row builds a set of focused values, passes it to
 * editMenu with the standard text edits, and compares the visible part of the returned items with
 * the expected list. The targets and the text edits append to one shared log, so performing items
 * afterwards shows which history was reached and in what order. The second test covers the titles
 * when English is off and no text editor is there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/EditCommands3.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

// A target whose steps are written down under its name.
EditTarget3 target(std::string name, bool canUndo, bool canRedo, std::vector<std::string>* log) {
    EditTarget3 t;
    t.undoTitle = "Undo " + name;
    t.redoTitle = "Redo " + name;
    t.canUndo = canUndo;
    t.canRedo = canRedo;
    // The name is captured by value because the parameter is gone by the time the step runs. The
    // log is only a pointer, so the vector must outlive every copy of the target.
    t.step = [name, log](bool forward) { log->push_back(name + (forward ? " redo" : " undo")); };
    return t;
}

// Leaves out perform, which is checked later by calling it. The defaulted equality lets whole
// lists be compared, so a missing, extra or reordered item fails too.
struct Shown {
    std::string title;
    std::string shortcut;
    bool enabled;
    int group;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::vector<Shown> shown(const std::vector<EditMenuItem3>& items) {
    std::vector<Shown> out;
    for (const auto& i : items) out.push_back({i.title, i.shortcut, i.enabled, i.group});
    return out;
}

}  // namespace

TEST(EditCommands, ItemsFollowWhatHasTheFocus) {
    std::vector<std::string> log;
    const EditTarget3 project = target("project", true, false, &log);
    const EditTarget3 graph = target("graph", false, true, &log);
    const EditTarget3 drafts = target("drafts", true, true, &log);
    const EditTarget3 draftsUndoOnly = target("drafts", true, false, &log);
    const EditTarget3 draftsIdle = target("drafts", false, false, &log);
    const StandardEdits3 text{true, false, [&](bool f) { log.push_back(f ? "text redo" : "text undo"); }};

    struct Case {
        const char* name;
        FocusedValues3 focused;
        std::vector<Shown> items;
    };
    // An absent text flag and a false one are separate inputs here; the rows show that both let
    // the project's items through.
    auto values = [](std::optional<bool> nativeText, std::optional<EditTarget3> document,
                     std::optional<EditTarget3> graph, std::optional<EditTarget3> drafts) {
        FocusedValues3 v;
        v.nativeText = nativeText;
        v.document = std::move(document);
        v.graph = std::move(graph);
        v.drafts = std::move(drafts);
        return v;
    };
    // These follow the two flags in text: the first enables Undo, the second leaves Redo disabled
    // but still listed. A draft item that cannot step is dropped instead.
    const Shown textUndo{"Undo", "Ctrl+Z", true, 0}, textRedo{"Redo", "Ctrl+Shift+Z", false, 0};
    const std::vector<Case> cases = {
        {"text field keeps the standard items even over a project and drafts",
         values(true, project, graph, drafts), {textUndo, textRedo}},
        {"text flag false does not count as editing", values(false, project, std::nullopt, std::nullopt),
         {{"Undo project", "Ctrl+Z", true, 0}, {"Redo project", "Ctrl+Shift+Z", false, 0}}},
        {"graph wins over the project", values(std::nullopt, project, graph, std::nullopt),
         {{"Undo graph", "Ctrl+Z", false, 0}, {"Redo graph", "Ctrl+Shift+Z", true, 0}}},
        {"no target keeps the standard items", values(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
         {textUndo, textRedo}},
        {"drafts follow as a second group without shortcuts", values(std::nullopt, project, std::nullopt, drafts),
         {{"Undo project", "Ctrl+Z", true, 0},
          {"Redo project", "Ctrl+Shift+Z", false, 0},
          {"Undo drafts", "", true, 1},
          {"Redo drafts", "", true, 1}}},
        {"a draft item shows only when it can step",
         values(std::nullopt, std::nullopt, std::nullopt, draftsUndoOnly),
         {textUndo, textRedo, {"Undo drafts", "", true, 1}}},
        {"idle drafts add nothing", values(std::nullopt, project, std::nullopt, draftsIdle),
         {{"Undo project", "Ctrl+Z", true, 0}, {"Redo project", "Ctrl+Shift+Z", false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(editMenu(c.focused, text, true)), c.items);
    }

    // Each item reaches its own history, and a disabled one nothing.
    auto items = editMenu(values(std::nullopt, project, graph, drafts), text, true);
    // The graph hides the project, and its undo is off, so three of the four items run: graph
    // redo, then both drafts steps. A project entry in the log would mean the wrong history was
    // reached.
    for (const auto& i : items) {
        if (i.enabled) i.perform();
        else EXPECT_FALSE(i.perform);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"graph redo", "drafts undo", "drafts redo"}));
    log.clear();
    // With a text field focused, the graph's possible redo is not offered, so text undo is the one
    // step logged. Turning English off changes titles, not routing.
    for (const auto& i : editMenu(values(true, project, graph, std::nullopt), text, false)) {
        if (i.enabled) i.perform();
    }
    EXPECT_EQ(log, std::vector<std::string>{"text undo"});
}

TEST(EditCommands, StandardItemsAreTitledInTheInterfaceLanguageAndNeedATextEditor) {
    const auto chinese = editMenu(FocusedValues3{}, StandardEdits3{}, false);
    // Fatal on purpose, because both elements are indexed below.
    ASSERT_EQ(chinese.size(), 2u);
    EXPECT_EQ(chinese[0].title, "撤销");
    EXPECT_EQ(chinese[1].title, "重做");
    EXPECT_FALSE(chinese[0].enabled);  // nothing to undo without a focused text editor
    EXPECT_FALSE(chinese[1].enabled);
}
