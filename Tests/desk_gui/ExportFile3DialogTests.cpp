/*
 * Drives the QML export dialog inside a real window and checks both the signals it sends and the
 * files it leaves behind. A scene holds its own engine, window and dialog; present() fills in the
 * folder, name and item and then raises the panel, and a test answers by invoking accept or reject
 * or by sending clicks and keys to the drawn controls. A save ends in the completion signal, whose
 * arguments are the saved URL and an error text. The interface language is shared by the whole
 * process, so a test that switches it puts the earlier value back at its end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

#include "core/Lang.h"
#include "desk/ExportFile3.h"
#include "frame/StudioLanguage.h"
#include "support/Tools.h"
#include "support/Patience.h"

namespace quillmar::desk {
namespace {

// The dialog inside a window, as a view holds it; the panel is accepted or rejected programmatically.
class DialogScene {
public:
    // A scene that fails to load leaves dialog null and records the QML errors. The ASSERT macros
    // return from the function and so cannot be used in a constructor, which is why the tests
    // check dialog themselves before using it.
    DialogScene() {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // The alias on the root makes the inner dialog readable through property("dialog"); an id
        // alone is not visible from C++.
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            import Quillmar.Desk
            Window {
                width: 640; height: 480
                visible: true
                property alias dialog: dialog
                ExportFile3Dialog { id: dialog; defaultFilename: "Song.mid" }
            })",
                          QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        // The component is a local and dies with the constructor, while the object it creates
        // belongs to the caller and is kept by root.
        root.reset(component.create());
        if (!root) ADD_FAILURE() << component.errorString().toStdString();
        else dialog = root->property("dialog").value<QObject*>();
    }

    // Searches the whole QObject tree by objectName, shown or not, and gives null when nothing has
    // that name. It needs a loaded dialog.
    QObject* child(const char* name) const { return dialog->findChild<QObject*>(QString::fromLatin1(name)); }

    // Works again on a dialog that has already been closed, which the tests with a second
    // presentation rely on.
    void present(const ExportFile3& file, const std::filesystem::path& folder, const std::string& name) {
        dialog->setProperty("folder", QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        dialog->setProperty("defaultFilename", QString::fromStdString(name));
        dialog->setProperty("item", QVariant::fromValue(file));
        // Set last, so that the panel opens with its folder, name and item already in place.
        dialog->setProperty("isPresented", true);
    }

    // Accepts the panel with the name it was given.
    void accept() {
        QObject* panel = child("exportFile3.panel");
        ASSERT_NE(panel, nullptr);
        // The dialog lives on this thread, so the call is direct and its handlers have run by the
        // time it returns. Tests can therefore count completions right after accept() without
        // waiting.
        QMetaObject::invokeMethod(panel, "accept");
    }

    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }

    // An item of the drawn panel, found as a person finds it: by what it is and what it says.
    QQuickItem* find(const std::function<bool(QQuickItem*)>& wanted) const {
        // A depth-first walk that tests a parent before its children and stops at the first match
        // in childItems order. The lambda calls itself through the reference it captures, so it
        // needs a named std::function type instead of auto. Hidden items never match, and null
        // means nothing visible did.
        std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
            if (item->isVisible() && wanted(item)) return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = search(child)) return found;
            return nullptr;
        };
        return search(window()->contentItem());
    }
    QQuickItem* nameField() const {
        return find([](QQuickItem* item) { return item->objectName() == "fileNameTextField"; });
    }

    // Replaces the name field's text key by key, as typing does.
    void type(const QString& name) {
        // The field is looked up anew for each use, because only the one now visible counts.
        QQuickItem* field = nameField();
        ASSERT_NE(field, nullptr);
        // The click gives the field the keyboard focus. Its centre is mapped to window
        // coordinates: a field 200 by 30 placed at (100, 50) is clicked at (200, 65).
        QTest::mouseClick(window(), Qt::LeftButton, {}, field->mapToScene(QPointF(field->width() / 2, field->height() / 2)).toPoint());
        // Select all and delete, or the typed characters would be added to the proposed name.
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Backspace);
        // The text travels in the event itself with no key code, so characters that have no key,
        // such as Chinese ones, arrive too.
        for (QChar c : name) QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        // A fatal assertion returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(field->property("text").toString(), name);
    }
    QQuickItem* saveButton() const {
        // The label depends on the language the dialog shows at this moment, and it has to match
        // in full.
        const QString label = dialog->property("english").toBool() ? "Save" : QString::fromUtf8("保存");
        return find([&](QQuickItem* item) {
            return item->inherits("QQuickAbstractButton") && item->property("text").toString() == label;
        });
    }
    void clickSave() {
        QQuickItem* save = saveButton();
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(window(), Qt::LeftButton, {}, save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint());
    }

    // Declared before root, so it is destroyed after it: the window and its dialog must go while
    // their engine still exists.
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    // Borrowed from the tree that root owns; never deleted here.
    QObject* dialog = nullptr;
};

// The length is given because the literal holds zero bytes. Built from the pointer alone, the
// string would end after the four characters of MThd.
const ExportFile3 song{Bytes(std::string("MThd\x00\x00\x00\x06", 8)), ExportFile3::Format::mid};

TEST(ExportFile3Dialog, AcceptWritesTheExactBytes) {
    DialogScene scene;
    ASSERT_NE(scene.dialog, nullptr);
    testing::TempFolder folder;
    // The dialog is a QML type with no C++ member to point at, so the spy needs the signal's
    // signature as text.
    QSignalSpy completion(scene.dialog, SIGNAL(completion(QUrl, QString)));
    QSignalSpy cancellation(scene.dialog, SIGNAL(cancellation()));
    scene.present(song, folder.path(), "out.mid");
    const QStringList filters = scene.child("exportFile3.panel")->property("nameFilters").toStringList();
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].contains("*.mid")) << filters[0].toStdString();

    // It lists the folder the name lies in, and its button saves.
    QObject* panel = scene.child("exportFile3.panel");
    // Compared as QDir objects, so that a trailing slash in one of the paths makes no difference.
    EXPECT_EQ(QDir(panel->property("currentFolder").toUrl().toLocalFile()),
              QDir(QString::fromStdString(folder.path().string())));
    // No language is set in this test, so the expected word holds only while the interface is in
    // English.
    EXPECT_EQ(panel->property("acceptLabel").toString(), "Save");

    const QUrl target = QUrl::fromLocalFile(QString::fromStdString(folder.file("out.mid")));
    scene.accept();
    ASSERT_EQ(completion.size(), 1);
    // Success is a filled URL together with an empty error text; a failure turns both around.
    EXPECT_EQ(completion[0][0].toUrl(), target);
    EXPECT_EQ(completion[0][1].toString(), QString());
    EXPECT_EQ(cancellation.size(), 0);
    EXPECT_EQ(testing::readAll(folder.file("out.mid")), song.data.string());
    EXPECT_FALSE(scene.dialog->property("isPresented").toBool());
}

TEST(ExportFile3Dialog, CancelFiresOnlyTheCancellation) {
    DialogScene scene;
    ASSERT_NE(scene.dialog, nullptr);
    QSignalSpy completion(scene.dialog, SIGNAL(completion(QUrl, QString)));
    QSignalSpy cancellation(scene.dialog, SIGNAL(cancellation()));
    // The folder exists, so no fallback is involved, and the name is never written because the
    // panel is rejected.
    scene.present(song, "/tmp", "never.mid");
    QMetaObject::invokeMethod(scene.child("exportFile3.panel"), "reject");
    EXPECT_EQ(cancellation.size(), 1);
    EXPECT_EQ(completion.size(), 0);
    EXPECT_FALSE(scene.dialog->property("isPresented").toBool());
}

TEST(ExportFile3Dialog, FailedWritesReachTheCompletion) {
    testing::TempFolder folder;
    // A directory under the file's name makes the write fail without any change of permissions.
    std::filesystem::create_directory(folder.path() / "taken.mid");
    // A folder that went away after the panel listed it, and a name taken by a folder.
    for (const auto& [where, name] : {std::pair{folder.path() / "missing", "out.mid"}, std::pair{folder.path(), "taken.mid"}}) {
        DialogScene scene;
        ASSERT_NE(scene.dialog, nullptr);
        QSignalSpy completion(scene.dialog, SIGNAL(completion(QUrl, QString)));
        // The folder has to exist while the panel opens, since a missing one would be replaced by
        // a fallback and the write would then go elsewhere. In the second case it is already there
        // and the call does nothing.
        std::filesystem::create_directories(where);
        scene.present(song, where, name);
        // Only the folder made for the first case is removed; the second case still needs the
        // temporary folder itself.
        if (where != folder.path()) std::filesystem::remove(where);
        scene.accept();
        // A folder in the way is something already there: the replace question comes first.
        if (QObject* question = scene.child("exportFile3.replace"); question && question->property("visible").toBool())
            QMetaObject::invokeMethod(question, "accept");
        // A failed write is reported exactly once and through completion, not through the
        // cancellation.
        ASSERT_EQ(completion.size(), 1) << name;
        EXPECT_TRUE(completion[0][0].toUrl().isEmpty()) << name << " " << completion[0][0].toUrl().toString().toStdString();
        EXPECT_FALSE(completion[0][1].toString().isEmpty());
    }
    // Confirming the replacement must not delete a directory that has the file's name.
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "taken.mid"));
}

// A folder that does not exist (a fresh account has no documents folder) is not offered: the panel
// would list wherever the program was started instead.
TEST(ExportFile3Dialog, AMissingFolderFallsBackToAnExistingOne) {
    DialogScene scene;
    ASSERT_NE(scene.dialog, nullptr);
    testing::TempFolder folder;
    // This subfolder is never created, so the panel has to choose another place before it shows
    // anything.
    scene.present(song, folder.path() / "gone", "out.mid");
    const QString shown = scene.child("exportFile3.panel")->property("currentFolder").toUrl().toLocalFile();
    EXPECT_TRUE(QFileInfo(shown).isDir()) << shown.toStdString();
    EXPECT_FALSE(shown.contains("gone"));
    QMetaObject::invokeMethod(scene.child("exportFile3.panel"), "reject");
}

// Accepting the panel and confirming the question are separate steps, and the old bytes must
// survive the first.
TEST(ExportFile3Dialog, ReplacingAFileAsksFirst) {
    DialogScene scene;
    ASSERT_NE(scene.dialog, nullptr);
    testing::TempFolder folder;
    testing::writeAll(folder.file("old.mid"), "old");
    QSignalSpy completion(scene.dialog, SIGNAL(completion(QUrl, QString)));
    scene.present(song, folder.path(), "old.mid");
    scene.accept();
    // While the question is open, nothing is reported and nothing is written.
    EXPECT_EQ(completion.size(), 0);
    EXPECT_EQ(testing::readAll(folder.file("old.mid")), "old");
    QObject* question = scene.child("exportFile3.replace");
    ASSERT_NE(question, nullptr);
    QMetaObject::invokeMethod(question, "accept");
    ASSERT_EQ(completion.size(), 1);
    EXPECT_EQ(testing::readAll(folder.file("old.mid")), song.data.string());
}

// Names typed into the drawn panel, ended by Enter or by the Save button, land on disk under that name,
// with the format's extension when the name has none of its own.
TEST(ExportFile3Dialog, TypedNamesSave) {
    struct Case {
        QString typed;
        bool enter;
        const char* written;
    };
    // An ending counts only if it belongs to the format. "v1.2" has a dot, but ".2" is no MIDI
    // extension, so the file becomes "v1.2.mid"; ".MIDI" is accepted in capitals and kept as
    // typed. The # and ? would start a fragment and a query if the name were read as URL text, so
    // that case shows that they are escaped.
    const Case cases[] = {
        {"typed.mid", true, "typed.mid"},
        {"plain", false, "plain"".mid"},
        {QString::fromUtf8("晨曲 草稿"), true, "晨曲 草稿.mid"},
        {"a#b?.MIDI", false, "a#b?.MIDI"},
        {"v1.2", true, "v1.2.mid"},
    };
    // Each name gets its own scene and folder, so no earlier file can raise the replace question.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        DialogScene scene;
        ASSERT_NE(scene.dialog, nullptr);
        testing::TempFolder folder;
        QSignalSpy completion(scene.dialog, SIGNAL(completion(QUrl, QString)));
        std::filesystem::create_directory(folder.path() / "sub");
        scene.present(song, folder.path(), "Song.mid");
        // Gives the event loop time to show the panel before the folder is changed under it.
        QTest::qWait(50);
        // The person goes into a folder first, which leaves the panel with no file chosen.
        scene.child("exportFile3.panel")->setProperty("currentFolder", QUrl::fromLocalFile(QString::fromStdString((folder.path() / "sub").string())));
        // The folder change is processed before any click or key is sent.
        QTest::qWait(50);
        ASSERT_NO_FATAL_FAILURE(scene.type(c.typed));
        // The button must be usable from the typed name alone, with no file chosen in the list.
        EXPECT_TRUE(scene.saveButton() && scene.saveButton()->isEnabled());
        if (c.enter) QTest::keyClick(scene.window(), Qt::Key_Return);
        else ASSERT_NO_FATAL_FAILURE(scene.clickSave());
        // Real input events may finish the save later than this line, so the signal is awaited and
        // not read at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return completion.size() == 1; }, quillmar::testing::patience));
        // The file belongs in the folder the person went into, not in the one the panel was opened
        // with.
        const std::filesystem::path written = folder.path() / "sub" / c.written;
        EXPECT_EQ(completion[0][1].toString().toStdString(), "");
        EXPECT_EQ(completion[0][0].toUrl().toLocalFile().toStdString(), written.string());
        EXPECT_EQ(testing::readAll(written), song.data.string());
        // The proposed name must not be written in place of the typed one.
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "sub" / "Song.mid"));
        EXPECT_FALSE(scene.dialog->property("isPresented").toBool());
    }
}

// A file of no one format keeps the extension of the name it was offered under when the typed one has none.
TEST(ExportFile3Dialog, DataFilesKeepTheOfferedExtension) {
    const ExportFile3 draft{Bytes(std::string("note(\"c\")")), ExportFile3::Format::data};
    // "mine" borrows ".strudel" from the offered "draft.strudel". "mine.txt" stays as it is:
    // without a fixed format, any such ending is the name's own, while the MIDI cases above still
    // add ".mid" to "v1.2".
    for (const auto& [typed, written] : {std::pair{"mine", "mine.strudel"}, std::pair{"mine.txt", "mine.txt"}}) {
        DialogScene scene;
        ASSERT_NE(scene.dialog, nullptr);
        testing::TempFolder folder;
        QSignalSpy completion(scene.dialog, SIGNAL(completion(QUrl, QString)));
        scene.present(draft, folder.path(), "draft.strudel");
        QTest::qWait(50);
        ASSERT_NO_FATAL_FAILURE(scene.type(QString::fromLatin1(typed)));
        QTest::keyClick(scene.window(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return completion.size() == 1; }, quillmar::testing::patience));
        EXPECT_EQ(testing::readAll(folder.file(written)), draft.data.string()) << typed;
    }
}

// A typed name that is taken asks first, and replaces the file once confirmed; the next time the panel
// proposes its own name again, not the one typed before.
TEST(ExportFile3Dialog, ATypedNameThatIsTakenIsReplacedAfterTheQuestion) {
    DialogScene scene;
    ASSERT_NE(scene.dialog, nullptr);
    testing::TempFolder folder;
    testing::writeAll(folder.file("old.mid"), "old");
    QSignalSpy completion(scene.dialog, SIGNAL(completion(QUrl, QString)));
    scene.present(song, folder.path(), "Song.mid");
    QTest::qWait(50);
    // Typed without an extension, the name clashes only once ".mid" has been added, so the check
    // for an existing file has to use the finished name.
    ASSERT_NO_FATAL_FAILURE(scene.type("old"));
    // The keypad's Enter is a different key code from Return, which the other tests send; both
    // must save.
    QTest::keyClick(scene.window(), Qt::Key_Enter);
    QObject* question = scene.child("exportFile3.replace");
    ASSERT_TRUE(QTest::qWaitFor([&] { return question->property("visible").toBool(); }, quillmar::testing::patience));
    // The question names the file that would really be replaced, extension included.
    EXPECT_NE(scene.child("exportFile3.replace.text")->property("text").toString().indexOf("old.mid"), -1);
    EXPECT_EQ(testing::readAll(folder.file("old.mid")), "old");
    QMetaObject::invokeMethod(question, "accept");
    ASSERT_EQ(completion.size(), 1);
    EXPECT_EQ(testing::readAll(folder.file("old.mid")), song.data.string());

    // The same dialog is presented again, so a typed name left over from the first round would
    // show here.
    scene.present(song, folder.path(), "Again.mid");
    QTest::qWait(50);
    QQuickItem* field = scene.nameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("text").toString(), "Again.mid");
    QTest::keyClick(scene.window(), Qt::Key_Return);
    // The spy keeps the first completion, so the second save brings the count to two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completion.size() == 2; }, quillmar::testing::patience));
    EXPECT_EQ(testing::readAll(folder.file("Again.mid")), song.data.string());
}

// The type list names the format in the interface language, also when it changes while the dialog lives.
TEST(ExportFile3Dialog, TheTypeListFollowsTheLanguage) {
    const bool was = Lang::english();
    DialogScene scene;
    ASSERT_NE(scene.dialog, nullptr);
    testing::TempFolder folder;
    // A few leading bytes are enough for both items, since these panels are rejected and write
    // nothing.
    const ExportFile3 wav{Bytes(std::string("RIFF")), ExportFile3::Format::wav};
    const ExportFile3 score{Bytes(std::string("<?xml")), ExportFile3::Format::musicxml};
    for (bool english : {false, true}) {
        frame::StudioLanguage::shared().setEnglish(english);
        scene.present(wav, folder.path(), "Song-wav.wav");
        QObject* panel = scene.child("exportFile3.panel");
        EXPECT_EQ(panel->property("nameFilters").toStringList(),
                  QStringList{english ? "WAV audio (*.wav)" : QString::fromUtf8("WAV 音频 (*.wav)")});
        QMetaObject::invokeMethod(panel, "reject");
        scene.present(score, folder.path(), "Song-musicxml.musicxml");
        const QStringList filters = panel->property("nameFilters").toStringList();
        ASSERT_EQ(filters.size(), 1);
        // Only the start is compared, which leaves room for further patterns in the entry. The
        // format's name is the same in both languages, so this entry alone cannot show a switch;
        // the WAV entry below does.
        EXPECT_TRUE(filters[0].startsWith("MusicXML (*.musicxml")) << filters[0].toStdString();
        // A switch while the panel is up renames the entry at once.
        frame::StudioLanguage::shared().setEnglish(!english);
        EXPECT_TRUE(panel->property("nameFilters").toStringList()[0].startsWith("MusicXML (*.musicxml"));
        // Changing the item while the panel is up must rebuild the entry in the language just
        // switched to. In the first pass that is English: "WAV audio (*.wav)".
        scene.dialog->setProperty("item", QVariant::fromValue(wav));
        EXPECT_EQ(panel->property("nameFilters").toStringList(),
                  QStringList{!english ? "WAV audio (*.wav)" : QString::fromUtf8("WAV 音频 (*.wav)")});
        // Back to this pass's language before the panel closes; the value from before the test
        // returns after the loop.
        frame::StudioLanguage::shared().setEnglish(english);
        QMetaObject::invokeMethod(panel, "reject");
    }
    frame::StudioLanguage::shared().setEnglish(was);
}

// The replace question as a person sees it, in both languages, saved beside the other views' screens.
TEST(ExportFile3Dialog, TheReplaceQuestionInBothLanguages) {
    const bool was = Lang::english();
    for (bool english : {false, true}) {
        // Set before the scene is built, so the dialog starts in this language instead of
        // switching to it.
        frame::StudioLanguage::shared().setEnglish(english);
        DialogScene scene;
        ASSERT_NE(scene.dialog, nullptr);
        testing::TempFolder folder;
        testing::writeAll(folder.file("Song.mid"), "old");
        scene.present(song, folder.path(), "Song.mid");
        scene.accept();
        QObject* question = scene.child("exportFile3.replace");
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(question->property("visible").toBool());
        EXPECT_EQ(scene.child("exportFile3.replace.text")->property("text").toString().toStdString(),
                  english ? "“Song.mid” already exists. Do you want to replace it?" : "“Song.mid” 已存在。要替换它吗？");
        QTest::qWait(300);  // the popup's opening transition
        auto* window = qobject_cast<QQuickWindow*>(scene.root.get());
        ASSERT_NE(window, nullptr);
        const QImage image = window->grabWindow();
        QDir screens(QStringLiteral(QUILLMAR_SCREENS));
        // Creates the output folder itself and also succeeds when it is already there.
        ASSERT_TRUE(screens.mkpath(QStringLiteral(".")));
        const QString file = screens.filePath(english ? QStringLiteral("export-replace-en.png")
                                                      : QStringLiteral("export-replace-zh.png"));
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        QMetaObject::invokeMethod(question, "reject");
        // Declining the question is not taken to close the dialog, so it is lowered explicitly
        // before the scene goes.
        scene.dialog->setProperty("isPresented", false);
        // Declining must leave the old file untouched.
        EXPECT_EQ(testing::readAll(folder.file("Song.mid")), "old");
    }
    frame::StudioLanguage::shared().setEnglish(was);
}

}  // namespace
}  // namespace quillmar::desk
