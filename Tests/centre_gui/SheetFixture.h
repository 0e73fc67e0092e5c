#pragma once

// What the duet page's and the learning centre's tests share: a practice library in a temporary folder,
// and a test sheet over exercise desks of fakes that render silence, its items found by object name
// (popups and dialogs included) and clicked with the mouse.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "desk/fake/FakeDeskServices3.h"
#include "document/Vault3.h"
#include "frame_gui/Scene.h"
#include "learning/DuetView3.h"
#include "learning/PracticeLibrary3.h"
#include "platform/defaults/Folders.h"

namespace quillmar::learning::fixture {

// The practice library for the object's life: in a temporary folder, or at `at`; every store is a second
// later than the one before.
struct Library {
    platform::TemporaryFolder temporary{"quillmar-centre-gui"};
    std::filesystem::path folder = temporary.path() / "PracticePieces";
    int seconds = 0;
    std::shared_ptr<PracticeLibrary3> library;

    explicit Library(std::optional<std::filesystem::path> at = std::nullopt) {
        library = std::make_shared<PracticeLibrary3>(std::make_shared<document::Vault3>(
            at.value_or(folder), document::Vault3::studioByteLimit,
            [this] { return document::Vault3::Moment{2027, 1, 1, 4, 0, seconds++}; }));
        setPracticeLibrary3(library);
    }
    ~Library() { setPracticeLibrary3(nullptr); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    std::vector<std::filesystem::path> list() const {
        return library->vault().io().sync([&] { return library->list(); });
    }
};

// A sheet of the test program's QML. Whoever owns what the sheet shows calls close() in its own
// destructor, so the scene goes first.
struct Sheet {
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<quillmar::testing::Scene> scene;

    Sheet() {
        fakes.renderer->setImmediate(desk::testing::FakeRenderer3::silence());
        setExerciseServices3(fakes.services());
    }
    ~Sheet() { close(); }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    void show(const QString& file, const QVariantMap& properties) {
        scene = std::make_unique<quillmar::testing::Scene>(file, properties);
    }
    void close() {
        scene.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setExerciseServices3(std::nullopt);
    }

    // Dialogs and menus sit in the window's overlay, beside the sheet.
    QQuickItem* item(const QString& name) {
        return quillmar::testing::Scene::searchVisible(scene->view().contentItem(), name);
    }
    QQuickItem* item(const char* name) { return item(QString::fromLatin1(name)); }
    bool shown(const char* name) { return item(name) != nullptr; }
    QString text(const char* name) {
        QQuickItem* it = item(name);
        return it ? it->property("text").toString() : QString();
    }
    void click(const QString& name) {
        QQuickItem* it = item(name);
        ASSERT_NE(it, nullptr) << name.toStdString();
        ASSERT_TRUE(it->isEnabled()) << name.toStdString();
        reveal(it);
        const QPointF at = it->mapToScene(QPointF(it->width() / 2, it->height() / 2));
        QTest::mouseClick(&scene->view(), Qt::LeftButton, {}, at.toPoint());
        QTest::qWait(40);
    }
    void click(const char* name) { click(QString::fromLatin1(name)); }

private:
    // Rows further down a list are scrolled into view first.
    void reveal(QQuickItem* it) {
        for (QQuickItem* p = it->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable")) continue;
            const QPointF top = it->mapToItem(p->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
            const double shownFrom = p->property("contentY").toDouble();
            if (top.y() >= shownFrom && top.y() + it->height() <= shownFrom + p->height()) return;
            const double end = p->property("contentHeight").toDouble() - p->height();
            p->setProperty("contentY", std::max(0.0, std::min(top.y() - 40, end)));
            scene->settle();
            return;
        }
    }
};

}  // namespace quillmar::learning::fixture
