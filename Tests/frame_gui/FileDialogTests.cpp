// The program's open panel in the skins: every file name reads against its row, the current one too.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "Scene.h"
#include "frame/StudioLanguage.h"
#include "frame/StudioSkin.h"
#include "frame/WindowPalette3.h"

using namespace quillmar::frame;
using quillmar::testing::Scene;

namespace {

// Walks the visual tree, parents before children, and matches by class name, so the delegate's C++
// type need not be declared here.
void collect(QQuickItem* item, const char* type, std::vector<QQuickItem*>& out) {
    if (item->inherits(type)) out.push_back(item);
    for (QQuickItem* child : item->childItems()) collect(child, type, out);
}

// Controls can carry the same text as the label inside them. Asking for a color property as well
// passes over those without one and reaches the item that holds the ink.
QQuickItem* labelled(QQuickItem* item, const QString& text) {
    if (item->property("text").toString() == text && item->property("color").isValid()) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = labelled(child, text)) return found;
    return nullptr;
}

}  // namespace

TEST(FilePanel, NamesReadInEverySkin) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList names{"canon.json", "dawn.json", "jade.json"};
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    // Saving an image does not create missing folders, so the target has to exist before the first
    // grab.
    QDir().mkpath(QStringLiteral(QUILLMAR_SCREENS));
    // Light and dark in turn, so the application's palette changes under open windows as well.
    for (const char* skin : {"sky", "candy", "classic", "rose", "candyGreen", "mint"}) {
        SCOPED_TRACE(skin);
        Scene scene(QStringLiteral("FileDialogSheet.qml"),
                    {{"skinName", QString::fromLatin1(skin)}, {"folder", QUrl::fromLocalFile(folder.path())}});
        // The palette is applied before the panel opens, so its rows are created under the skin
        // being tested. The dereference relies on every name in the loop being an exact raw value,
        // since parseSkin gives an empty optional otherwise.
        WindowPalette3::apply(*parseSkin(skin), *scene.root()->window());
        auto* dialog = scene.root()->property("dialog").value<QObject*>();
        ASSERT_NE(dialog, nullptr);
        QMetaObject::invokeMethod(dialog, "open");
        scene.settle(400);
        ASSERT_TRUE(dialog->property("visible").toBool());
        std::vector<QQuickItem*> rows;
        collect(scene.root()->window()->contentItem(), "QQuickFileDialogDelegate", rows);
        // Counts the rows that were really checked; without the comparison after the loop, a panel
        // that shows no files would pass.
        int named = 0;
        for (QQuickItem* row : rows) {
            const QString name = row->property("fileName").toString();
            // Rows for anything but the three files are skipped.
            if (!names.contains(name)) continue;
            ++named;
            QQuickItem* label = labelled(row, name);
            ASSERT_NE(label, nullptr) << name.toStdString();
            // The current row draws its own fill; the others show the list's.
            auto* fill = row->property("background").value<QQuickItem*>();
            auto* palette = row->property("palette").value<QObject*>();
            ASSERT_TRUE(fill && palette);
            // A hidden fill still has a color property, but it is not what lies behind the text,
            // so visibility decides which colour the ink is measured against.
            const QColor under = fill->isVisible() ? fill->property("color").value<QColor>()
                                                   : palette->property("light").value<QColor>();
            EXPECT_GT(quillmar::testing::distance(label->property("color").value<QColor>(), under), 120)
                << name.toStdString() << (row->property("highlighted").toBool() ? " (current)" : "") << " ink "
                << label->property("color").value<QColor>().name().toStdString() << " on " << under.name().toStdString()
                << " ht " << palette->property("highlightedText").value<QColor>().name().toStdString();
        }
        EXPECT_EQ(named, names.size());
        // The panel's own labels read on its light fill whatever ink the window around sets.
        QQuickItem* filter = labelled(scene.root()->window()->contentItem(), QStringLiteral("Filter"));
        ASSERT_NE(filter, nullptr);
        EXPECT_LT(filter->property("color").value<QColor>().lightnessF(), 0.4)
            << filter->property("color").value<QColor>().name().toStdString();
        EXPECT_TRUE(scene.grab().save(QStringLiteral(QUILLMAR_SCREENS "/file-panel-%1.png").arg(QString::fromLatin1(skin))));
    }
}

// Untold, a panel opens in the user's documents or home folder, never where the program was started; its
// buttons speak the studio's language, also after a switch.
TEST(FilePanel, StartsAtHomeAndSpeaksTheStudiosLanguage) {
    // The language object is shared by the whole process, so its value is kept and put back at the
    // end. The one assertion that can leave early comes before the first change, and the later
    // checks carry on after a failure, so the restore is reached.
    const bool before = StudioLanguage::shared().english();
    QQmlEngine engine;
    // The inline QML below imports Quillmar.Frame, which the engine finds under this resource
    // path.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Dialogs\nimport Quillmar.Frame\nStudioFileDialog3 { fileMode: FileDialog.SaveFile }",
                      QUrl(QStringLiteral("qrc:/test/Panel.qml")));
    // The caller owns what create() returns. The pointer is declared after the engine, so the
    // panel is destroyed first. A compile error gives null, and the next line then prints the
    // reason.
    std::unique_ptr<QObject> panel(component.create());
    ASSERT_TRUE(panel) << component.errorString().toStdString();
    const QString folder = panel->property("currentFolder").toUrl().toLocalFile();
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_TRUE(folder == QDir::homePath() ||
                folder == QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        << folder.toStdString();
    // The same panel is read in both languages without being made again, so its labels must follow
    // the change by themselves.
    StudioLanguage::shared().setEnglish(false);
    EXPECT_EQ(panel->property("acceptLabel").toString(), QString::fromUtf8("保存"));
    EXPECT_EQ(panel->property("rejectLabel").toString(), QString::fromUtf8("取消"));
    StudioLanguage::shared().setEnglish(true);
    EXPECT_EQ(panel->property("acceptLabel").toString(), "Save");
    EXPECT_EQ(panel->property("rejectLabel").toString(), "Cancel");
    StudioLanguage::shared().setEnglish(before);
}
