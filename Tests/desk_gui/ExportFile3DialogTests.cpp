#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

#include "core/Lang.h"
#include "desk/ExportFile3.h"
#include "frame/StudioLanguage.h"
#include "support/Tools.h"

namespace quillmar::desk {
namespace {

// The dialog inside a window, as a view holds it; the panel is accepted or rejected programmatically.
class DialogScene {
public:
    DialogScene() {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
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
        root.reset(component.create());
        if (!root) ADD_FAILURE() << component.errorString().toStdString();
        else dialog = root->property("dialog").value<QObject*>();
    }

    QObject* child(const char* name) const { return dialog->findChild<QObject*>(QString::fromLatin1(name)); }

    void present(const ExportFile3& file, const std::filesystem::path& folder, const std::string& name) {
        dialog->setProperty("folder", QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        dialog->setProperty("defaultFilename", QString::fromStdString(name));
        dialog->setProperty("item", QVariant::fromValue(file));
        dialog->setProperty("isPresented", true);
    }

    // Accepts the panel with the name it was given.
    void accept() {
        QObject* panel = child("exportFile3.panel");
        ASSERT_NE(panel, nullptr);
        QMetaObject::invokeMethod(panel, "accept");
    }

    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QObject* dialog = nullptr;
};

const ExportFile3 song{Bytes(std::string("MThd\x00\x00\x00\x06", 8)), ExportFile3::Format::mid};

TEST(ExportFile3Dialog, AcceptWritesTheExactBytes) {
    DialogScene scene;
    ASSERT_NE(scene.dialog, nullptr);
    testing::TempFolder folder;
    QSignalSpy completion(scene.dialog, SIGNAL(completion(QUrl, QString)));
    QSignalSpy cancellation(scene.dialog, SIGNAL(cancellation()));
    scene.present(song, folder.path(), "out.mid");
    const QStringList filters = scene.child("exportFile3.panel")->property("nameFilters").toStringList();
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].contains("*.mid")) << filters[0].toStdString();

    // It lists the folder the name lies in, and its button saves.
    QObject* panel = scene.child("exportFile3.panel");
    EXPECT_EQ(QDir(panel->property("currentFolder").toUrl().toLocalFile()),
              QDir(QString::fromStdString(folder.path().string())));
    EXPECT_EQ(panel->property("acceptLabel").toString(), "Save");

    const QUrl target = QUrl::fromLocalFile(QString::fromStdString(folder.file("out.mid")));
    scene.accept();
    ASSERT_EQ(completion.size(), 1);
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
    scene.present(song, "/tmp", "never.mid");
    QMetaObject::invokeMethod(scene.child("exportFile3.panel"), "reject");
    EXPECT_EQ(cancellation.size(), 1);
    EXPECT_EQ(completion.size(), 0);
    EXPECT_FALSE(scene.dialog->property("isPresented").toBool());
}

TEST(ExportFile3Dialog, FailedWritesReachTheCompletion) {
    testing::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "taken.mid");
    // A folder that went away after the panel listed it, and a name taken by a folder.
    for (const auto& [where, name] : {std::pair{folder.path() / "missing", "out.mid"}, std::pair{folder.path(), "taken.mid"}}) {
        DialogScene scene;
        ASSERT_NE(scene.dialog, nullptr);
        QSignalSpy completion(scene.dialog, SIGNAL(completion(QUrl, QString)));
        std::filesystem::create_directories(where);
        scene.present(song, where, name);
        if (where != folder.path()) std::filesystem::remove(where);
        scene.accept();
        // A folder in the way is something already there: the replace question comes first.
        if (QObject* question = scene.child("exportFile3.replace"); question && question->property("visible").toBool())
            QMetaObject::invokeMethod(question, "accept");
        ASSERT_EQ(completion.size(), 1) << name;
        EXPECT_TRUE(completion[0][0].toUrl().isEmpty()) << name << " " << completion[0][0].toUrl().toString().toStdString();
        EXPECT_FALSE(completion[0][1].toString().isEmpty());
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "taken.mid"));
}

// A folder that does not exist (a fresh account has no documents folder) is not offered: the panel
// would list wherever the program was started instead.
TEST(ExportFile3Dialog, AMissingFolderFallsBackToAnExistingOne) {
    DialogScene scene;
    ASSERT_NE(scene.dialog, nullptr);
    testing::TempFolder folder;
    scene.present(song, folder.path() / "gone", "out.mid");
    const QString shown = scene.child("exportFile3.panel")->property("currentFolder").toUrl().toLocalFile();
    EXPECT_TRUE(QFileInfo(shown).isDir()) << shown.toStdString();
    EXPECT_FALSE(shown.contains("gone"));
    QMetaObject::invokeMethod(scene.child("exportFile3.panel"), "reject");
}

TEST(ExportFile3Dialog, ReplacingAFileAsksFirst) {
    DialogScene scene;
    ASSERT_NE(scene.dialog, nullptr);
    testing::TempFolder folder;
    testing::writeAll(folder.file("old.mid"), "old");
    QSignalSpy completion(scene.dialog, SIGNAL(completion(QUrl, QString)));
    scene.present(song, folder.path(), "old.mid");
    scene.accept();
    EXPECT_EQ(completion.size(), 0);
    EXPECT_EQ(testing::readAll(folder.file("old.mid")), "old");
    QObject* question = scene.child("exportFile3.replace");
    ASSERT_NE(question, nullptr);
    QMetaObject::invokeMethod(question, "accept");
    ASSERT_EQ(completion.size(), 1);
    EXPECT_EQ(testing::readAll(folder.file("old.mid")), song.data.string());
}

// The replace question as a person sees it, in both languages, saved beside the other views' screens.
TEST(ExportFile3Dialog, TheReplaceQuestionInBothLanguages) {
    const bool was = Lang::english();
    for (bool english : {false, true}) {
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
        ASSERT_TRUE(screens.mkpath(QStringLiteral(".")));
        const QString file = screens.filePath(english ? QStringLiteral("export-replace-en.png")
                                                      : QStringLiteral("export-replace-zh.png"));
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        QMetaObject::invokeMethod(question, "reject");
        scene.dialog->setProperty("isPresented", false);
        EXPECT_EQ(testing::readAll(folder.file("Song.mid")), "old");
    }
    frame::StudioLanguage::shared().setEnglish(was);
}

}  // namespace
}  // namespace quillmar::desk
