// The window's first frame carries only its frame (title bar, menus over the skin's colour): the window root,
// its desk and the views are made right after it, the editor panel's view with them; the dialogs come once
// the frame that shows those is on screen, and a file panel asked for before then still opens.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desk/Desk3.h"
#include "frame/VelunApp.h"
#include "platform/defaults/Defaults.h"
#include "stage/Studio.h"
#include "window/StudioView3.h"
#include "support/Patience.h"

using namespace quillmar;

namespace {

QQuickItem* findItem(QQuickItem* from, const QString& name) {
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

TEST(FirstFrame, TheRootTheDeskAndTheViewsComeRightAfterItTheDialogsAfterThemAndAnEarlyImportOpens) {
    auto app = std::make_unique<frame::VelunApp>(platform::defaults());
    ASSERT_TRUE(app->start());
    QQuickWindow* window = app->studioWindow();
    ASSERT_TRUE(window);
    window->resize(1380, 900);

    // Nothing has been painted yet: the window holds its bars and no root, no desk, no view.
    EXPECT_FALSE(app->painted());
    EXPECT_TRUE(findItem(window->contentItem(), QStringLiteral("root3")));
    EXPECT_FALSE(findItem(window->contentItem(), QStringLiteral("studioView3")));

    // The first frame's scene is taken while the main thread waits: it holds no view and the stage no desk.
    auto* stage = qobject_cast<stage::Studio*>(app->studio());
    ASSERT_TRUE(stage);
    std::vector<std::string> order;
    bool firstSync = true;
    QObject watch;  // the handlers below end before what they write
    QObject::connect(window, &QQuickWindow::afterSynchronizing, &watch, [&] {
        if (!firstSync) return;
        firstSync = false;
        order.push_back(findItem(window->contentItem(), QStringLiteral("studioView3")) || stage->desk()
                            ? "first frame with the root" : "first frame");
    }, Qt::DirectConnection);
    // Right after it the root is made (the QML handler runs before this one), its dialogs still to come.
    QObject::connect(app.get(), &frame::VelunApp::paintedChanged, &watch, [&] {
        QQuickItem* made = findItem(window->contentItem(), QStringLiteral("studioView3"));
        order.push_back(made && stage->desk() ? "root" : "no root");
        if (!made || !stage->desk()) return;
        if (made->findChild<QObject*>(QStringLiteral("studio.importer"))) order.push_back("dialogs with the root");
        // An import asked for before the file panel exists.
        stage->desk()->setImporting(true);
    });

    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, quillmar::testing::patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return findItem(window->contentItem(), QStringLiteral("studioView3")); }, quillmar::testing::patience));
    EXPECT_TRUE(app->painted());
    EXPECT_EQ(order, (std::vector<std::string>{"first frame", "root"}));

    // The view made after the window's first frame takes it as painted and makes the editor at once.
    QQuickItem* screen = findItem(window->contentItem(), QStringLiteral("studioView3"));
    auto* view = screen->property("view").value<window::StudioView3*>();
    ASSERT_TRUE(view);
    auto* desk = qobject_cast<desk::Desk3*>(view->deskObject());
    ASSERT_TRUE(desk);
    EXPECT_EQ(stage->desk().get(), desk);
    // The desk model is filled: the stored project or the demo, with its tracks.
    EXPECT_FALSE(desk->session().current().score.parts->empty());
    EXPECT_TRUE(view->painted());
    view->setPainted(false);  // once painted, always painted
    EXPECT_TRUE(view->painted());
    QQuickItem* editor = findItem(window->contentItem(), QStringLiteral("studio.editor"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->property("item").value<QQuickItem*>() != nullptr; }, quillmar::testing::patience));
    EXPECT_EQ(editor->property("name").toString(), QStringLiteral("NoteEdit3"));
    EXPECT_GT(editor->width(), 0);
    EXPECT_GT(editor->height(), 0);

    // The dialogs come with the frame that shows the view whole.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->readable(); }, quillmar::testing::patience));
    EXPECT_TRUE(screen->findChild<QObject*>(QStringLiteral("studio.modal")));
    ASSERT_TRUE(screen->findChild<QObject*>(QStringLiteral("studio.importer")));
    EXPECT_TRUE(desk->importing());
    QObject* importer = screen->findChild<QObject*>(QStringLiteral("studio.importer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return importer->property("visible").toBool(); }, quillmar::testing::patience));
    QMetaObject::invokeMethod(importer, "reject");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desk->importing(); }, quillmar::testing::patience));
}

}  // namespace
