// The main window as the desktop sees it, on a real X server: frameless, named "Velun Studio", with an
// icon that follows the skin. Read back with xprop, as a window manager would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "frame/StudioLanguage.h"
#include "frame/VelunApp.h"
#include "platform/defaults/Defaults.h"
#include "window/StudioView3.h"
#include "support/Patience.h"

using namespace quillmar;

namespace {

QString xprop(QWindow& window, const char* property) {
    QProcess run;
    // Unlimited length and the icon as plain numbers, so the whole picture is compared.
    run.start(QStringLiteral("xprop"), {QStringLiteral("-len"), QStringLiteral("100000000"), QStringLiteral("-f"),
                                        QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c"), QStringLiteral("-id"),
                                        QString::number(window.winId()), QString::fromLatin1(property)});
    EXPECT_TRUE(run.waitForFinished(10000));
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

void settle(int ms) {
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

QQuickItem* search(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name)) return found;
    return nullptr;
}

}  // namespace

TEST(WindowChromeX11, FramelessNamedAndTheIconFollowsTheSkin) {
    platform::defaults().set("quillmar.studio.skin", platform::DefaultsValue(std::string("candy")));
    auto app = std::make_unique<frame::VelunApp>(platform::defaults());
    ASSERT_TRUE(app->start());
    QQuickWindow* window = app->studioWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, quillmar::testing::patience));
    settle(500);

    // flags, functions, decorations, …: the decorations flag is set and asks for none.
    const QString hints = xprop(*window, "_MOTIF_WM_HINTS");
    const QStringList fields = hints.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    ASSERT_GE(fields.size(), 3) << hints.toStdString();
    bool ok = false;
    const uint flags = fields[0].trimmed().toUInt(&ok, 16);
    EXPECT_TRUE(ok && (flags & 0x2)) << hints.toStdString();
    EXPECT_EQ(fields[2].trimmed().toUInt(&ok, 16), 0u) << hints.toStdString();

    EXPECT_EQ(xprop(*window, "WM_NAME"), QStringLiteral("WM_NAME(STRING) = \"Velun Studio\""));

    // The title bar is there and carries the label.
    QQuickItem* label = search(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem(),
                               QStringLiteral("studio.titleLabel"));
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isVisible());

    QQuickItem* screen = search(window->contentItem(), QStringLiteral("studioView3"));
    ASSERT_TRUE(screen);
    auto* view = screen->property("view").value<window::StudioView3*>();
    ASSERT_TRUE(view);
    const QString candy = xprop(*window, "_NET_WM_ICON");
    EXPECT_GT(candy.size(), 1000) << candy.left(200).toStdString();
    view->setSkin(QStringLiteral("rose"));
    settle(500);
    const QString rose = xprop(*window, "_NET_WM_ICON");
    EXPECT_NE(candy, rose);
    view->setSkin(QStringLiteral("candy"));
    settle(500);
    EXPECT_EQ(xprop(*window, "_NET_WM_ICON"), candy);
    app.reset();
}
