/*
 * Drives the store's editing commands and checks names, selection, error text and undo history
 * after each. Most tests use a fixture that loads an empty project into a temporary folder, which
 * gives one default draft to start from. Adding, renaming, removing and changing the bar or cycle
 * count each make an undo step, while typing makes none but ends redo. Messages are compared in
 * English, so the language is set before they are read. The last tests cover imported files,
 * copies from the project and the link between a draft and the source stored there.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>

#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "patterns/Strudel3.h"
#include "patterns/StrudelDrafts3.h"
#include "support/Tools.h"

namespace {

using quillmar::Bytes;
using quillmar::Uuid;
using quillmar::document::Opus;
using quillmar::patterns::Strudel3;
using quillmar::patterns::StrudelDrafts3;
using quillmar::testing::TempFolder;
namespace fs = std::filesystem;

// Qt allows one application object per process, so this makes one only if none exists yet. The
// arguments are static because Qt goes on using them after the call.
void app() {
    static int argc = 1;
    static char name[] = "patterns_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// The order of the members matters: the store is built from root's path and is destroyed before
// the folder is removed. The constructor loads the project, so a test can edit right away and
// finds the default draft as item 0.
struct Fixture {
    TempFolder root;
    Opus project;
    StrudelDrafts3 store{root.path()};
    Fixture() {
        app();
        quillmar::Lang::setEnglish(true);
        store.load(project, 0);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& item : store.items()) out.push_back(item.name);
        return out;
    }
    // Counts the text files in the project's folder, adding 1 for each matching extension. The
    // iterator throws if the folder does not exist, so something must have been saved first.
    std::size_t textFiles() const {
        std::size_t n = 0;
        for (const auto& entry : fs::directory_iterator(root.path() / project.id.text()))
            n += entry.path().extension() == ".strudel";
        return n;
    }
};

TEST(StrudelEdits, AddingNamesAndTheEightDraftLimit) {
    Fixture f;
    f.store.insert("note(\"c4\")", "Bass");
    f.store.insert("note(\"d4\")", "Bass");
    f.store.insert("note(\"e4\")", "Bass");
    // Spaces and a tab reduce to an empty name, for which the store puts "New draft". The line
    // break in the next name becomes a space.
    f.store.insert("", " \t ");
    f.store.insert("", "two\nlines");
    const std::string long48(48, 'a');
    f.store.insert("", long48);
    f.store.insert("", long48);
    // The default draft and seven additions make eight, the limit. A repeated name takes the next
    // free number, and the repeated 48-letter name is cut to 45 letters to make room for it.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Example · Piano and drums", "Bass", "Bass 2", "Bass 3", "New draft",
                                                   "two lines", long48, std::string(45, 'a') + " 2"}));
    EXPECT_EQ(f.store.name(), std::string(45, 'a') + " 2");
    EXPECT_EQ(f.store.cycles(), 1);
    EXPECT_EQ(f.textFiles(), 8u);  // each new draft is written at once

    // The refused ninth draft must leave no undo step behind, or a later undo would try to take
    // back something that never happened.
    const auto history = f.store.history().past.size();
    f.store.insert("note(\"f4\")", "Ninth");
    EXPECT_EQ(f.store.error(), "Eight drafts per project. Export and remove one first.");
    EXPECT_EQ(f.store.items().size(), 8u);
    EXPECT_EQ(f.store.history().past.size(), history);

    // The cycle marker of the text gives the count.
    Fixture g;
    g.store.insert("// Quillmar cycles 6\nnote(\"c4\")", "Six");
    EXPECT_EQ(g.store.cycles(), 6);
}

TEST(StrudelEdits, RenameRules) {
    Fixture f;
    f.store.insert("note(\"c4\")", "Other");
    const auto steps = f.store.history().past.size();
    f.store.rename("Other");
    EXPECT_EQ(f.store.error(), "");
    EXPECT_EQ(f.store.history().past.size(), steps);  // its own name: no step
    // This name belongs to the other draft, and the blank one below is empty once cleaned. Both
    // are refused with the same message and the old name stays.
    f.store.rename("Example · Piano and drums");
    EXPECT_EQ(f.store.error(), "Enter a unique, nonempty name.");
    f.store.rename(" \t");
    EXPECT_EQ(f.store.error(), "Enter a unique, nonempty name.");
    EXPECT_EQ(f.store.name(), "Other");
    f.store.rename("Lead\tline");
    EXPECT_EQ(f.store.name(), "Lead line");
    // The label shows the name the draft has now: "Lead line" after the rename, and "Other" once
    // the rename is undone.
    EXPECT_EQ(f.store.undoLabel(), "Undo rename draft · Lead line");
    f.store.step(false);
    EXPECT_EQ(f.store.name(), "Other");
    EXPECT_EQ(f.store.redoLabel(), "Redo rename draft · Other");
}

TEST(StrudelEdits, RemoveSelectsTheNeighbourAndUndoPutsItBack) {
    Fixture f;
    f.store.insert("note(\"c4\")", "B");
    f.store.insert("note(\"d4\")", "C");
    // Reads the ids afresh at each call, so comparing with the first list checks the order of the
    // drafts as well as which ones exist.
    const auto ids = [&] {
        std::vector<Uuid> out;
        for (const auto& item : f.store.items()) out.push_back(item.id);
        return out;
    };
    const auto all = ids();
    // Removing the first selects the former second.
    f.store.select(all[0]);
    ASSERT_EQ(f.store.selected(), all[0]);
    const std::string firstText = f.store.text();
    f.store.remove();
    EXPECT_EQ(f.store.selected(), all[1]);
    EXPECT_EQ(f.store.text(), "note(\"c4\")");
    EXPECT_EQ(f.store.undoLabel(), "Undo delete draft · Example · Piano and drums");
    // The removed draft's text file is gone, leaving two of three. Undo therefore has to bring the
    // text back from the history, along with the old id, place and selection.
    EXPECT_EQ(f.textFiles(), 2u);
    f.store.step(false);
    EXPECT_EQ(ids(), all);
    EXPECT_EQ(f.store.selected(), all[0]);
    EXPECT_EQ(f.store.text(), firstText);
    EXPECT_EQ(f.store.redoLabel(), "Redo delete draft · Example · Piano and drums");

    // Removing any other selects the one before it.
    f.store.select(all[2]);
    f.store.remove();
    EXPECT_EQ(f.store.selected(), all[1]);
    f.store.remove();
    EXPECT_EQ(f.store.selected(), all[0]);
    f.store.remove();  // the last one stays
    EXPECT_EQ(f.store.items().size(), 1u);
}

TEST(StrudelEdits, AddUndoRedoAndTypingEndsRedo) {
    Fixture f;
    const Uuid before = f.store.selected();
    f.store.insert("note(\"c4\")", "Added");
    // A copy, not a reference, because the undo below removes this item from the list. Redo must
    // bring back the same id rather than make a new draft.
    const StrudelDrafts3::Item added = f.store.items().back();
    EXPECT_EQ(f.store.undoLabel(), "Undo add draft · Added");
    f.store.step(false);
    EXPECT_EQ(f.store.items().size(), 1u);
    EXPECT_EQ(f.store.selected(), before);
    EXPECT_EQ(f.store.redoLabel(), "Redo add draft · Added");
    // With nothing left to undo, the label falls back to a general wording without a name.
    EXPECT_EQ(f.store.undoLabel(), "Undo draft action");
    f.store.step(true);
    ASSERT_EQ(f.store.items().size(), 2u);
    EXPECT_EQ(f.store.items().back().id, added.id);
    EXPECT_EQ(f.store.text(), "note(\"c4\")");

    f.store.step(false);
    EXPECT_TRUE(f.store.canRedo());
    // Typing after an undo drops the undone step, since redoing it would no longer start from the
    // state it was recorded in.
    f.store.setText(f.store.text() + " ");
    EXPECT_FALSE(f.store.canRedo());
    EXPECT_EQ(f.store.redoLabel(), "Redo draft action");

    quillmar::Lang::setEnglish(false);
    // The label is put together when asked for, so it follows a change of language without a new
    // edit.
    EXPECT_EQ(f.store.redoLabel(), "重做草稿操作");
    f.store.insert("x", "名字");
    EXPECT_EQ(f.store.undoLabel(), "撤销新增草稿 · 名字");
    quillmar::Lang::setEnglish(true);
}

TEST(StrudelEdits, BarAndCycleStepsAreOneEachAndSelectTheirDraft) {
    Opus project;
    TempFolder root;
    app();
    quillmar::Lang::setEnglish(true);
    StrudelDrafts3 store(root.path());
    store.load(project, 0);
    const Uuid first = store.selected();
    store.setBar(2);
    store.setBar(3);
    store.setCycles(5);
    // Two bar changes in a row are not merged: 0 to 2, 2 to 3, and cycles 1 to 5 give three steps.
    // The inserted draft adds a fourth, which is why the first undo below takes back the addition.
    EXPECT_EQ(store.history().past.size(), 3u);
    EXPECT_EQ(store.undoLabel(), "Undo cycle count · Example · Piano and drums");
    store.insert("note(\"c4\")", "Other");
    EXPECT_EQ(store.bar(), 3);  // a new draft starts at the live bar
    store.step(false);          // the addition
    store.step(false);          // the cycle count
    EXPECT_EQ(store.selected(), first);
    EXPECT_EQ(store.cycles(), 1);
    EXPECT_EQ(store.undoLabel(), "Undo start bar · Example · Piano and drums");
    store.step(false);
    EXPECT_EQ(store.bar(), 2);
    store.step(false);
    EXPECT_EQ(store.bar(), 0);
    EXPECT_FALSE(store.canUndo());
    store.step(true);
    EXPECT_EQ(store.bar(), 2);
}

TEST(StrudelEdits, FortyOneStepsKeepForty) {
    Fixture f;
    // The values alternate 2, 1, 2 and so on from a starting count of 1, so each call is a real
    // change and makes a step. The 41st pushes one out.
    for (int i = 1; i <= 41; ++i) f.store.setCycles(1 + i % 2);
    EXPECT_EQ(f.store.history().past.size(), 40u);
}

TEST(StrudelEdits, AFailingSaveRefusesTheEditAndKeepsTheStep) {
    Fixture f;
    f.store.insert("note(\"c4\")", "B");
    f.store.setText("note(\"c5\")");
    auto ops = StrudelDrafts3::FileOps::real();
    ops.write = [](const fs::path&, std::string_view) { throw quillmar::Failure("disk full"); };
    f.store.setFileOps(ops);
    // The typed text is still unsaved when undo is asked for, and the save fails. The step is
    // refused as a whole: both drafts, the typed text and the undo step stay, so the same undo
    // works once the disk does.
    f.store.step(false);
    EXPECT_EQ(f.store.items().size(), 2u);
    EXPECT_EQ(f.store.history().past.size(), 1u);
    EXPECT_EQ(f.store.error(), "Draft not saved. Export a copy first.");
    EXPECT_EQ(f.store.text(), "note(\"c5\")");
    f.store.setFileOps(StrudelDrafts3::FileOps::real());
    f.store.step(false);
    EXPECT_EQ(f.store.items().size(), 1u);
    EXPECT_EQ(f.store.error(), "");
}

TEST(StrudelEdits, ImportKeepsTheExtensionAndRefusesOtherText) {
    Fixture f;
    TempFolder files;
    quillmar::testing::writeAll(files.file("beat.strudel"), "s(\"bd sd\")");
    // 0xE9 is é in Latin-1, but in UTF-8 it begins a three-byte character, and the quote after it
    // cannot continue one.
    quillmar::testing::writeAll(files.file("latin1.strudel"), "note(\"\xe9\")");
    f.store.open(files.file("beat.strudel"));
    EXPECT_EQ(f.store.name(), "beat.strudel");
    EXPECT_EQ(f.store.text(), "s(\"bd sd\")");
    f.store.open(files.file("latin1.strudel"));
    EXPECT_EQ(f.store.error(), "Choose a UTF-8 text file.");
    // A folder instead of a file. Reading it must end in some error; the wording is left open
    // here. The count of two shows that neither failed import added a draft.
    f.store.open(files.path());
    EXPECT_NE(f.store.error(), "");
    EXPECT_EQ(f.store.items().size(), 2u);
}

TEST(StrudelEdits, CopiesFromTheProject) {
    Fixture f;
    f.store.copy(f.project, true);  // no stored source
    EXPECT_NE(f.store.error(), "");
    EXPECT_EQ(f.store.items().size(), 1u);
    // A fresh Opus is not the project this store was loaded with, so nothing is copied from it.
    f.store.copy(Opus(), false);
    EXPECT_EQ(f.store.error(), "Project changed. Reopen the editor.");
    f.store.copy(f.project, false);
    EXPECT_EQ(f.store.name(), "Project notes copy");
    EXPECT_EQ(f.store.bar(), 0);
}

TEST(StrudelEdits, PrefersUpdateAndRememberCommit) {
    app();
    quillmar::Lang::setEnglish(true);
    TempFolder root;
    const std::string text = "note(\"c4 e4\")";
    // The source is stored with cycle count 1 and start bar 2. The draft prefers an update only
    // while its own values match these, so moving the bar to 3 turns the answer to false and
    // moving it back restores it.
    Opus project = Strudel3::read(Bytes(text), 1, Opus(), 2);
    StrudelDrafts3 store(root.path());
    store.load(project, 0);
    // The default draft copies the stored source with its link.
    EXPECT_TRUE(store.prefersUpdate(project));
    store.setBar(3);
    EXPECT_FALSE(store.prefersUpdate(project));
    store.setBar(2);
    EXPECT_TRUE(store.prefersUpdate(project));
    Opus removed = project;
    // Takes away the last track, so the project no longer holds what the stored binding refers to,
    // and updating in place is not offered.
    removed.parts.edit().pop_back();
    EXPECT_FALSE(store.prefersUpdate(removed));
    // A binding that names no tracks passes when everything else matches.
    Opus empty = project;
    empty.strudelBinding->partIDs.clear();
    store.rememberCommit(empty);
    EXPECT_TRUE(store.prefersUpdate(empty));

    // A stored source one byte off is not remembered.
    StrudelDrafts3 other(root.path());
    Opus fresh;
    other.load(fresh, 0);
    other.setText(text);
    // The stored source has an extra newline that the draft lacks, so the commit does not match
    // and the draft gets no origin. The second try stores exactly the draft's text and is
    // remembered, with the hash of that text.
    Opus written = Strudel3::read(Bytes(text + "\n"), 1, fresh, 0);
    other.rememberCommit(written);
    EXPECT_FALSE(other.items()[0].origin);
    written = Strudel3::read(Bytes(text), 1, fresh, 0);
    other.rememberCommit(written);
    ASSERT_TRUE(other.items()[0].origin);
    EXPECT_EQ(other.items()[0].origin->sourceHash, quillmar::Files3::hash(std::string_view(text)));
    EXPECT_TRUE(other.prefersUpdate(written));
}

}  // namespace
