// The window's first frame carries only what it shows at once: the editor panel's view and the dialogs are
// made right after it, and a file panel asked for before then still opens.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>

#include "desk/Desk3.h"
#include "frame/VelunApp.h"
#include "platform/defaults/Defaults.h"
#include "window/StudioView3.h"

using namespace quillmar;

namespace {

QQuickItem* findItem(QQuickItem* from, const QString& name) {
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

TEST(FirstFrame, TheEditorAndTheDialogsAreMadeAfterItAndAnEarlyImportStillOpens) {
    auto app = std::make_unique<frame::VelunApp>(platform::defaults());
    ASSERT_TRUE(app->start());
    QQuickWindow* window = app->studioWindow();
    ASSERT_TRUE(window);
    window->resize(1380, 900);

    // Nothing has been painted yet: the panel stands there in its own colour, with no view in it.
    QQuickItem* screen = findItem(window->contentItem(), QStringLiteral("studioView3"));
    ASSERT_TRUE(screen);
    auto* view = screen->property("view").value<window::StudioView3*>();
    ASSERT_TRUE(view);
    auto* desk = qobject_cast<desk::Desk3*>(view->deskObject());
    ASSERT_TRUE(desk);
    EXPECT_FALSE(view->painted());
    EXPECT_FALSE(findItem(window->contentItem(), QStringLiteral("studio.editor")));
    EXPECT_FALSE(screen->findChild<QObject*>(QStringLiteral("studio.modal")));
    EXPECT_FALSE(screen->findChild<QObject*>(QStringLiteral("studio.importer")));
    // An import asked for before the file panel exists.
    desk->setImporting(true);

    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY_WITH_TIMEOUT(view->painted(), 5000);
    view->setPainted(false);  // once painted, always painted
    EXPECT_TRUE(view->painted());
    QTRY_VERIFY_WITH_TIMEOUT(findItem(window->contentItem(), QStringLiteral("studio.editor")), 5000);
    QQuickItem* editor = findItem(window->contentItem(), QStringLiteral("studio.editor"));
    QTRY_VERIFY_WITH_TIMEOUT(editor->property("item").value<QQuickItem*>() != nullptr, 5000);
    EXPECT_EQ(editor->property("name").toString(), QStringLiteral("NoteEdit3"));
    EXPECT_GT(editor->width(), 0);
    EXPECT_GT(editor->height(), 0);
    EXPECT_TRUE(screen->findChild<QObject*>(QStringLiteral("studio.modal")));

    QObject* importer = screen->findChild<QObject*>(QStringLiteral("studio.importer"));
    ASSERT_TRUE(importer);
    QTRY_VERIFY_WITH_TIMEOUT(importer->property("visible").toBool(), 5000);
    QMetaObject::invokeMethod(importer, "reject");
    QTRY_VERIFY_WITH_TIMEOUT(!desk->importing(), 5000);
}

}  // namespace
