// Every tool the studio lists (Ctrl+K, expanded to all tools), found on the directory's page (the wheel
// brings it into sight), opened with a click and closed with Escape: in Chinese under a dark skin and in
// English under a light one. The window must come back uncovered each time, each tool show only texts of
// the window's language, and the log stay clean.
#include <QRegularExpression>


#include "Person.h"
#include "support/Looks.h"

#include "window/ToolDirectoryModel3.h"

using namespace quillmar;
using namespace quillmar::person;

namespace {

class EveryTool : public InEachLook<Person> {
protected:
    // A key, with no pause after it: the test waits on what the key does instead.
    void press(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }
};

// The texts under `root` as a person reads them, leaving out Qt's own file dialog (its words are Qt's
// translations, its folder and filter names the disk's) and the code a script or pattern editor holds
// (a text of several lines).
void visibleTexts(QQuickItem* item, QStringList& out) {
    if (!item->isVisible() || item->opacity() <= 0.01) return;
    if (item->parent() && QByteArray(item->parent()->metaObject()->className()).contains("FileDialog")) return;
    QStringList own;
    if (item->width() > 0 && item->height() > 0)
        for (const char* name : {"text", "placeholderText"}) {
            const QVariant value = item->property(name);
            if (value.typeId() == QMetaType::QString) own.push_back(value.toString().trimmed());
        }
    // A saved version's row ends in the short hexadecimal id of its contents.
    static const QRegularExpression versionId(QStringLiteral(" · [0-9A-F]{5,}$"));
    for (QString text : own)
        if (!text.isEmpty() && !text.contains(QLatin1Char('\n'))) out.push_back(text.remove(versionId));
    for (QQuickItem* child : item->childItems()) visibleTexts(child, out);
}

QStringList visibleTexts(QQuickItem* root) {
    QStringList out;
    if (root) visibleTexts(root, out);
    out.removeDuplicates();
    return out;
}

// Whole texts the Chinese window shows in Latin on purpose: the switch to English, the shipped example's
// name, the pattern language's own words and its guide's hint that quotes them.
const QSet<QString>& latinByDesign() {
    static const QSet<QString> texts{
        QStringLiteral("EN"),
        QStringLiteral("试听内置示例 · Chamber Pulse"),
        QStringLiteral("note"),
        QStringLiteral("stack"),
        QStringLiteral("sound"),
        QStringLiteral("setcpm"),
        QStringLiteral("把鼓点里的 bd 换成 ~，听听空出一拍后的节奏。按 Ctrl+Return 预览，不会写入工程。"),
    };
    return texts;
}

struct Tool {
    QString raw;
    QString title;
    bool menu;
    bool advanced;
};

}  // namespace

TEST_P(EveryTool, OpensAndClosesWithEscape) {
    startStudio();
    if (GetParam().narrowest) { ASSERT_TRUE(sizeWindow(true)) << "the window does not take its narrowest size"; }
    shot("start");

    key(QStringLiteral("ctrl+k"));
    QQuickItem* directory = waitForItem(QStringLiteral("toolDirectory3"));
    ASSERT_TRUE(directory) << "Ctrl+K shows no tool directory";
    auto* model = directory->findChild<window::ToolDirectoryModel3*>();
    ASSERT_TRUE(model);
    // The essentials first, then the advanced tools: together every tool there is.
    std::vector<Tool> tools;
    const auto read = [&] {
        for (const QVariant& section : model->sections())
            for (const QVariant& cell : section.toMap().value(QStringLiteral("cells")).toList()) {
                const auto c = cell.toMap();
                if (!c.value(QStringLiteral("refusal")).toString().isEmpty()) continue;
                tools.push_back({c.value(QStringLiteral("raw")).toString(), c.value(QStringLiteral("title")).toString(),
                                 c.value(QStringLiteral("menu")).toBool(), model->advanced()});
            }
    };
    ASSERT_FALSE(model->advanced());
    shot("essentials");
    read();
    click(QStringLiteral("tools.advanced"));
    ASSERT_TRUE(waitFor([&] { return model->advanced(); }));
    shot("advanced");
    read();
    ASSERT_GT(tools.size(), 10u);
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return !find(QStringLiteral("toolDirectory3")); })) << "Escape leaves the directory open";

    ASSERT_TRUE(view());
    // The window's model is looked up afresh: a tool that takes the whole window (the performance desk)
    // replaces the arrangement's view, and returning makes a new one.
    const auto covered = [&] {
        QObject* studio = view();
        return (studio && (!studio->property("card").toString().isEmpty() ||
                           !studio->property("modalSheet").toString().isEmpty() || studio->property("coversDesk").toBool())) ||
               (app().settingsWindow() && app().settingsWindow()->isVisible());
    };
    const auto uncovered = [&] { return view() && !covered() && !find(QStringLiteral("toolDirectory3")); };

    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.raw.toStdString());
        const auto controls = findAll(QString());
        const std::set<QQuickItem*> before(controls.begin(), controls.end());
        press(QStringLiteral("ctrl+k"));
        ASSERT_TRUE(waitForItem(QStringLiteral("toolDirectory3")));
        auto* current = find(QStringLiteral("toolDirectory3"))->findChild<window::ToolDirectoryModel3*>();
        if (current->advanced() != tool.advanced) click(QStringLiteral("tools.advanced"));
        QQuickItem* cell = waitForItem(QStringLiteral("tool.") + tool.raw);
        if (!cell) shot(tool.raw.toStdString() + "-not-listed");
        ASSERT_TRUE(cell) << "the directory does not list \"" << tool.title.toStdString() << "\"";
        ASSERT_TRUE(reveal(cell, find(QStringLiteral("tools.scroll")))) << "the wheel never brings \"" << tool.title.toStdString() << "\" into sight";
        click(cell);
        // It opens: the directory goes, or a sheet, a card, the desk, a menu or the settings window comes.
        if (tool.menu) {
            settle(400);
        } else {
            // A sheet, a card or the desk is up as the directory goes; an editor tab only switches.
            waitFor([&] { return !find(QStringLiteral("toolDirectory3")); });
            settle(100);
        }
        shot(tool.raw.toStdString());
        // Every control a sheet, a card or the desk brings is in the window or in a view that scrolls to it.
        if (covered() || !view()) {
            EXPECT_EQ(outOfReach(window(), findAll(QString()), before), std::vector<std::string>())
                << "controls out of reach at " << window()->width() << "×" << window()->height();
        }
        // What it shows is in the window's language: built-in names too, in the English window.
        {
            QStringList texts = visibleTexts(window()->contentItem());
            if (app().settingsWindow() && app().settingsWindow()->isVisible())
                texts += visibleTexts(app().settingsWindow()->contentItem());
            EXPECT_EQ(quillmar::testing::utf8(quillmar::testing::foreignTexts(texts, GetParam().english, latinByDesign())),
                      std::vector<std::string>())
                << "texts in the other language";
        }
        if (!tool.menu) {
            EXPECT_FALSE(find(QStringLiteral("toolDirectory3"))) << "choosing it leaves the directory open";
        }
        press(QStringLiteral("Escape"));
        // A choice tool's menu closes first, then the directory it opened from.
        if (tool.menu) {
            settle(200);
            press(QStringLiteral("Escape"));
        }
        // The performance desk takes the whole window and is no sheet: a person leaves it by its way back,
        // the ear-practice panel's own while practice is open.
        const auto back = [&] {
            return find(QStringLiteral("practice.back")) ? QStringLiteral("practice.back") : QStringLiteral("stage.studio");
        };
        const auto desk = [&] { return find(back()) && !view(); };
        if (waitFor([&] { return uncovered() || desk(); }) && desk()) {
            click(back());
        }
        if (!waitFor(uncovered)) {
            shot(tool.raw.toStdString() + "-after-escape");
            QObject* studio = view();
            ADD_FAILURE() << "Escape does not close it: "
                          << (studio ? "card \"" + studio->property("card").toString().toStdString() + "\", sheet \"" +
                                           studio->property("modalSheet").toString().toStdString() + "\""
                                     : std::string("the arrangement is not back"));
            // Put the window back, to go on with the next tool.
            if (studio) QMetaObject::invokeMethod(studio, "closeSheet");
            if (app().settingsWindow()) app().settingsWindow()->close();
            settle(500);
            clickAt(onScreen(window()->contentItem(), 0.5, 0.005));
        }
    }
    shot("end");
}

INSTANTIATE_TEST_SUITE_P(Looks, EveryTool,
                         ::testing::Values(quillmar::testing::looks[0], quillmar::testing::looks[1],
                                           quillmar::testing::Look{"NarrowestEnglishDark", true, "candy", true},
                                           quillmar::testing::Look{"NarrowestChineseLight", false, "rose", true}),
                         lookName);
