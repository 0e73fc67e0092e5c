/*
 * Owns a studio and the scene shown over it, and turns object names into items that a test can
 * click and read. A test prepares the song and language, calls show(), and only then uses the
 * lookups, because they go through the scene that show() builds. TearDown drops the scene while
 * the studio it points to still exists.
 */
#pragma once

// A panel of the stage hosted by name as the desk hosts it, over the real stage on a fake sound server,
// in Chinese unless a test says otherwise. A fixture names its panel and size and sets up the song.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <memory>
#include <utility>

#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "stage/StageFixture.h"

namespace quillmar::scenes {

class PanelView : public stage::testing::StageTest {
protected:
    PanelView(QString view, int width, int height) : view_(std::move(view)), width_(width), height_(height) {}

    // Declared before the scene, which is handed a plain pointer to it and so has to go first.
    std::unique_ptr<stage::Studio> studio = make();
    std::unique_ptr<quillmar::testing::Scene> scene;

    void SetUp() override { language(false); }
    void TearDown() override {
        scene.reset();
        // The language object is shared by the whole process, so an English test would otherwise
        // leak into the next one.
        language(false);
    }
    // Sets both the shared language and the studio's own flag, so that the two always agree.
    void language(bool english) {
        frame::StudioLanguage::shared().setEnglish(english);
        studio->setEnMode(english);
    }
    void show(const QString& skin = QStringLiteral("candy")) {
        // A second show() builds the new scene before the old one is destroyed; reset `scene`
        // first where the two must not overlap.
        scene = std::make_unique<quillmar::testing::Scene>(
            QStringLiteral("Host.qml"), QVariantMap{{QStringLiteral("studio"), QVariant::fromValue<QObject*>(studio.get())},
                                                    {QStringLiteral("skinName"), skin},
                                                    {QStringLiteral("view"), view_},
                                                    {QStringLiteral("boardWidth"), width_},
                                                    {QStringLiteral("viewHeight"), height_}});
        scene->settle(150);
    }
    QQuickItem* panel() const { return quillmar::testing::Scene::search(scene->root(), view_); }
    // Searches from the window's content item, wider than the host's root. EXPECT is used because
    // ASSERT cannot return from a function with a result, so a missing name fails the test and
    // still returns null.
    QQuickItem* item(const QString& name) const {
        QQuickItem* found = quillmar::testing::Scene::search(scene->view().contentItem(), name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QString text(const QString& name) const { return item(name)->property("text").toString(); }
    QObject* model() const { return panel()->property("model").value<QObject*>(); }
    // Presses at the item's centre in window coordinates, so the item has to be scrolled into view
    // beforehand.
    void click(QQuickItem* i) {
        QTest::mouseClick(&scene->view(), Qt::LeftButton, {},
                          i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
        scene->settle();
    }
    std::size_t steps() const { return studio->history().ledger.past.size(); }

private:
    QString view_;
    int width_;
    int height_;
};

}  // namespace quillmar::scenes
