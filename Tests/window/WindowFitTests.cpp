// The studio window's arrangements at the sizes a person gives them, offscreen: the dock's tabs are laid out
// for the window's present width, and the menus show their titles as written. A QML warning fails a test.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desk/Desk3.h"
#include "frame/MotionTable3.h"
#include "frame/StudioLanguage.h"
#include "frame/VelunApp.h"
#include "platform/defaults/Defaults.h"
#include "support/Fits.h"
#include "support/QmlWarnings.h"
#include "support/StudioWindow.h"
#include "window/StudioLayoutModel.h"
#include "window/StudioView3.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

// The texts an item and its children draw. A mnemonic label keeps the written text as its own `text`; the
// text it draws is its base's.
void drawnTexts(QQuickItem* at, std::vector<std::string>& out) {
    if (at->inherits("QQuickText")) {
        const QMetaObject* type = at->metaObject();
        while (type && QByteArray(type->className()) != "QQuickText") type = type->superClass();
        const QMetaProperty text = type->property(type->indexOfProperty("text"));
        out.push_back(text.read(at).toString().toStdString());
    }
    for (QQuickItem* child : at->childItems()) drawnTexts(child, out);
}

void settle(int ms = 200) {
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

class WindowFit : public ::testing::Test, protected test::StudioWindowParts {
protected:
    void SetUp() override {
        before = StudioLanguage::shared().english();
        StudioLanguage::shared().setEnglish(true);
        MotionTable3::shared()->setReduced(true);
        openStudio();
    }
    void TearDown() override {
        app.reset();
        MotionTable3::shared()->setReduced(false);
        StudioLanguage::shared().setEnglish(before);
    }

    QQuickItem* find(const char* name) const {
        return quillmar::testing::itemNamed(window->contentItem(), QString::fromLatin1(name));
    }
    void resize(int w, int h) {
        window->resize(w, h);
        settle(150);
    }

    // The shown dock tabs in their order, each with its left and right edge in the window.
    struct Tab {
        int index;
        double left, right;
    };
    std::vector<Tab> tabs() const {
        std::vector<Tab> out;
        for (int i = 0; i < 8; ++i) {
            QQuickItem* tab = find(("studio.tab." + std::to_string(i)).c_str());
            if (!tab || !tab->isVisible()) continue;
            const QRectF r = tab->mapRectToScene(QRectF(0, 0, tab->width(), tab->height()));
            out.push_back({i, r.left(), r.right()});
        }
        return out;
    }

    // Any warning at all fails, not only those of the common gate.
    test::AnyWarningFails anyWarning;
    bool before = false;
};

}  // namespace

// Narrow, wide, narrow again: at every width the shown tabs stand side by side in their order, none on
// top of another, all inside the window.
TEST_F(WindowFit, TheDockTabsAreLaidOutAgainForEveryWidth) {
    for (bool english : {true, false}) {
        StudioLanguage::shared().setEnglish(english);
        for (auto [w, h] : std::vector<std::pair<int, int>>{{700, 800}, {1380, 900}, {460, 700}, {1600, 760},
                                                             {1000, 800}, {2400, 1000}, {640, 720}, {1380, 900}}) {
            resize(w, h);
            const auto shown = tabs();
            QQuickItem* row = find("studio.tabs");
            ASSERT_TRUE(row && row->parentItem());
            // As many as the dock's model shows for this size (the model's own rules are tested apart).
            const auto expected = static_cast<std::size_t>(
                row->parentItem()->property("d").toMap().value(QStringLiteral("visible")).toList().size());
            EXPECT_EQ(shown.size(), expected) << w << "x" << h;
            for (std::size_t k = 0; k < shown.size(); ++k) {
                EXPECT_GE(shown[k].left, 0) << w << "x" << h;
                EXPECT_LE(shown[k].right, w + 0.5) << "tab " << shown[k].index << " at " << w << "x" << h;
                // Nor under the dock's buttons to their right.
                for (const char* name : {"studio.tabs.more", "studio.pair", "studio.handle", "studio.layout"}) {
                    QQuickItem* other = find(name);
                    if (!other || !other->isVisible()) continue;
                    const double left = other->mapToScene(QPointF(0, 0)).x();
                    if (left > shown[k].left) {
                        EXPECT_LE(shown[k].right, left + 0.5) << name << " at " << w << "x" << h;
                    }
                }
                if (k == 0) continue;
                EXPECT_GE(shown[k].left, shown[k - 1].right)
                    << "tab " << shown[k].index << " lies on tab " << shown[k - 1].index << " at " << w << "x" << h
                    << (english ? " en" : " zh");
            }
        }
    }
}

// At the narrowest window every editor keeps its height and the lanes their least, and the column scrolls
// to them; at the window's own size the column is the window and the editor area takes its full height.
TEST_F(WindowFit, EveryEditorKeepsItsHeightAndTheColumnScrollsOnlyWhenTheWindowIsTooLow) {
    struct Size {
        int w, h;
        bool scrolls;
    };
    for (const Size size : {Size{0, 0, true}, Size{1380, 900, false}}) {
        const int w = size.w ? size.w : window->minimumWidth(), h = size.h ? size.h : window->minimumHeight();
        resize(w, h);
        for (int tab = 0; tab < 8; ++tab) {
            desk->setTab(tab);
            settle(150);
            QQuickItem* column = find("studio.column");
            QQuickItem* area = find("studio.editorArea");
            QQuickItem* lanes = find("studio.lanes");
            ASSERT_TRUE(column && area && lanes);
            const double live = column->parentItem()->property("s").toMap().value(QStringLiteral("liveHeight")).toDouble();
            const double content = column->property("contentHeight").toDouble();
            EXPECT_EQ(content > column->height() + 0.5, size.scrolls) << "tab " << tab << " at " << w << "x" << h;
            EXPECT_NEAR(area->height(), live, 0.5) << "tab " << tab << " at " << w << "x" << h;
            EXPECT_GE(lanes->height(), 78 - 0.5) << "tab " << tab << " at " << w << "x" << h;
            // The column's last child ends at its foot, inside what scrolls.
            QQuickItem* footer = area;
            for (QQuickItem* child : area->parentItem()->childItems())
                if (child->isVisible() && child->y() > footer->y()) footer = child;
            EXPECT_NEAR(footer->y() + footer->height() + 8, content, 0.5) << "tab " << tab << " at " << w << "x" << h;
        }
    }
}

// The landscape editor menu lists the editors by their titles, ampersands included.
TEST_F(WindowFit, TheLandscapeEditorMenuShowsItsAmpersands) {
    resize(1000, 500);
    ASSERT_TRUE(find("studio.landscape"));
    QQuickItem* button = find("studio.editorMenu");
    ASSERT_TRUE(button && button->isVisible());
    QMetaObject::invokeMethod(button, "clicked");
    settle(300);
    QObject* menu = nullptr;
    for (QObject* m : button->findChildren<QObject*>())
        if (m->inherits("QQuickMenu") && m->property("visible").toBool()) menu = m;
    ASSERT_TRUE(menu);
    // What each entry draws: the text of its label, after the mnemonic marks are taken out.
    std::vector<std::string> drawn;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (!entry || !entry->inherits("QQuickMenuItem")) continue;
        drawnTexts(entry, drawn);
    }
    for (const char* title : {"Meter & Tempo", "Tone & FX", "Notes", "Mixer"})
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), title), drawn.end()) << title << " among: " << [&] { std::string all; for (auto& d : drawn) all += "[" + d + "]"; return all; }();
    window->grabWindow().save(QStringLiteral(QUILLMAR_SCREENS "/studio-landscape-editor-menu.png"));
    QMetaObject::invokeMethod(menu, "close");
    settle();
}

// The Studio menu's editors read as written too.
TEST_F(WindowFit, TheStudioMenuShowsItsAmpersands) {
    std::vector<std::string> drawn;
    for (QObject* menu : window->findChildren<QObject*>()) {
        if (!menu->inherits("QQuickMenu")) continue;
        // A menu draws its entries as it opens; a closed one is drawn here.
        if (menu->property("stale").toBool()) QMetaObject::invokeMethod(menu, "rebuild");
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            if (entry && entry->objectName().startsWith(QLatin1String("studioMenu."))) drawnTexts(entry, drawn);
        }
    }
    for (const char* title : {"Meter & Tempo", "Tone & FX"})
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), title), drawn.end()) << title;
}
