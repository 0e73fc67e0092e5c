// What a location typed into an open panel leads to: names against the folder shown, "~" as home, paths
// and file URLs as themselves, and a refusal for what is missing or of a type the panel does not take.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "frame/FilePanelLook3.h"

using namespace quillmar::frame;

namespace {

struct Typed {
    const char* what;
    QString typed;       // "@" stands for the shown folder, "~" stays the home folder
    QStringList globs;   // the file type chosen in the panel
    QString kind;
    QString file;        // the file or folder led to, under the shown folder; empty for none
};

}  // namespace

TEST(FilePanelLocation, TypedNamesLeadWhereADesktopPanelTakesThem) {
    QTemporaryDir shown;
    ASSERT_TRUE(shown.isValid());
    const QString root = shown.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("takes")));
    for (const char* name : {"a stem.wav", "takes/verse.WAV", "song.json", "odd #1?.wav"})
        std::ofstream(QDir(root).filePath(QString::fromUtf8(name)).toStdString()) << "x";
    const QStringList audio{QStringLiteral("*.wav"), QStringLiteral("*.flac")};
    const QStringList any{QStringLiteral("*")};

    const Typed cases[] = {
        {"a name in the shown folder", QStringLiteral("a stem.wav"), audio, "file", "a stem.wav"},
        {"spaces around a name", QStringLiteral("  a stem.wav "), audio, "file", "a stem.wav"},
        {"a relative path below it", QStringLiteral("takes/verse.WAV"), audio, "file", "takes/verse.WAV"},
        {"a name with URL marks", QStringLiteral("odd #1?.wav"), audio, "file", "odd #1?.wav"},
        {"a whole path", QStringLiteral("@/takes/../a stem.wav"), audio, "file", "a stem.wav"},
        {"a file URL", QStringLiteral("file://@/song.json"), any, "file", "song.json"},
        {"a folder", QStringLiteral("takes"), audio, "folder", "takes"},
        {"a missing name", QStringLiteral("gone.wav"), audio, "missing", ""},
        {"a missing folder's file", QStringLiteral("nowhere/a stem.wav"), audio, "missing", ""},
        {"a type the panel does not take", QStringLiteral("song.json"), audio, "refused", ""},
        {"any type under All files", QStringLiteral("song.json"), any, "file", "song.json"},
        {"nothing", QStringLiteral("   "), audio, "none", ""},
    };
    const FilePanelLook3 look;
    for (const Typed& c : cases) {
        QString typed = c.typed;
        typed.replace(QLatin1Char('@'), root);
        const QVariantMap found = look.locate(QUrl::fromLocalFile(root), typed, c.globs);
        EXPECT_EQ(found.value("kind").toString(), c.kind) << c.what;
        const QString expected = c.file.isEmpty() ? QString() : QDir(root).filePath(c.file);
        EXPECT_EQ(found.value("file").toUrl().toLocalFile(), expected) << c.what;
    }
}

TEST(FilePanelLocation, TildeIsTheHomeFolder) {
    const FilePanelLook3 look;
    QTemporaryDir elsewhere;
    const QVariantMap home = look.locate(QUrl::fromLocalFile(elsewhere.path()), QStringLiteral("~"), {});
    EXPECT_EQ(home.value("kind").toString(), "folder");
    EXPECT_EQ(home.value("file").toUrl().toLocalFile(), QDir::homePath());

    QTemporaryDir inHome(QDir::home().filePath(QStringLiteral("panel-XXXXXX")));
    ASSERT_TRUE(inHome.isValid());
    std::ofstream(QDir(inHome.path()).filePath(QStringLiteral("take.wav")).toStdString()) << "x";
    const QString typed = QStringLiteral("~/") + QDir::home().relativeFilePath(inHome.path()) + QStringLiteral("/take.wav");
    const QVariantMap file = look.locate(QUrl::fromLocalFile(elsewhere.path()), typed, {QStringLiteral("*.wav")});
    EXPECT_EQ(file.value("kind").toString(), "file");
    EXPECT_EQ(file.value("file").toUrl().toLocalFile(), QDir(inHome.path()).filePath(QStringLiteral("take.wav")));
}
