#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "support/Patience.h"

// One QML file of the test sheets shown in an offscreen window.
namespace quillmar::testing {

inline QString sheetPath(const QString& name) { return QStringLiteral(QUILLMAR_GUI_QML "/") + name; }

// An animation clock that moves only when told, so a pose can be read at an exact time however busy the
// machine is. While it is installed, no animation moves by itself.
class AnimationClock : public QAnimationDriver {
public:
    // `drawn` runs after each frame's events: a window's layout may wait for its next frame to be drawn.
    explicit AnimationClock(std::function<void()> drawn = {}) : drawn_(std::move(drawn)) { install(); }
    ~AnimationClock() override { uninstall(); }
    // Time since the animations started, as the default driver counts it: each start counts from 0.
    qint64 elapsed() const override { return now_; }
    void start() override {
        now_ = 0;
        QAnimationDriver::start();
    }
    void step(int ms) {
        now_ += ms;
        advance();
    }
    // Frames of 16 ms, each followed by the events it queued, until `done` holds; false when it still
    // does not after `limitMs` of animation time.
    template <typename Done>
    bool runUntil(Done done, int limitMs = 5'000) {
        for (int t = 0; !done(); t += 16) {
            if (t >= limitMs) return false;
            frame();
        }
        return true;
    }
    // `ms` of animation time in frames of 16 ms.
    void run(int ms) {
        for (int t = 0; t < ms; t += 16) frame();
    }

private:
    void frame() {
        step(16);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (drawn_) drawn_();
    }
    std::function<void()> drawn_;

    qint64 now_ = 0;
};

class Scene {
public:
    Scene(const QString& sheet, const QVariantMap& properties, QSize size = {}) {
        view_ = std::make_unique<QQuickView>();
        view_->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view_->setResizeMode(QQuickView::SizeViewToRootObject);
        view_->setInitialProperties(properties);
        view_->setSource(QUrl::fromLocalFile(sheetPath(sheet)));
        for (const auto& error : view_->errors()) ADD_FAILURE() << error.toString().toStdString();
        if (size.isValid()) view_->resize(size);
        view_->show();
        settle();
    }

    // Pages a Loader or Repeater let go of are only deleted later; deleted after their engine, their
    // running animations would write into objects whose QML state is gone.
    ~Scene() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view_.reset();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    QQuickItem* root() const { return view_->rootObject(); }
    QQuickView& view() { return *view_; }

    // The item of that object name, searched down the visual tree (delegates have no object parent).
    template <typename T = QQuickItem>
    T* find(const char* name) const {
        QQuickItem* item = root() ? search(root(), QString::fromLatin1(name)) : nullptr;
        if (!item && root()) item = root()->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << "no item " << name;
        return qobject_cast<T*>(item);
    }

    static QQuickItem* search(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = search(child, name)) return found;
        return nullptr;
    }

    // The first visible item of that name: a view may hold hidden twins of a control for other layouts.
    static QQuickItem* searchVisible(QQuickItem* item, const QString& name) {
        if (!item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = searchVisible(child, name)) return found;
        return nullptr;
    }

    // Lets bindings, images and animations reach their ends.
    void settle(int ms = 60) {
        QTest::qWait(ms);
        QCoreApplication::processEvents();
    }

    // The first visible item of that name in the whole window, menus and popups of its overlay included,
    // once the events queued so far (rows rebuilt for the latest change) have run.
    QQuickItem* shown(const QString& name) {
        QCoreApplication::processEvents();
        return searchVisible(view_->contentItem(), name);
    }

    // A click of `button` on the middle of the item, given time to take effect.
    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(target, nullptr) << "no item to click";
        const QPoint p = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(view_.get(), button, {}, p);
        settle(30);
    }

    QImage grab() { return view_->grabWindow(); }

    // The colour drawn at a point of an item.
    QColor pixel(QQuickItem* item, QPointF at) {
        QImage image = grab();
        QPointF p = item->mapToScene(at) * view_->devicePixelRatio();
        return image.pixelColor(p.toPoint());
    }

private:
    std::unique_ptr<QQuickView> view_;
};

// Runs the windows' events, timers and animations until `done` holds or `ms` milliseconds pass; whether it
// held. Unlike a bare event loop it lets deferred deletions and timers of the views run in between.
template <class Done>
bool settleUntil(Done done, int ms = patience) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

inline int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// How far an open menu's first entry stands from the menu's own fill (as `distance`), so that a test can
// ask that its entries read whatever ink the panel around sets; -1 when the menu has no fill or entry.
inline int menuContrast(QObject* menu) {
    auto* fill = menu->property("background").value<QQuickItem*>();
    QQuickItem* first = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
    auto* label = first ? first->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!fill || !label) return -1;
    return distance(label->property("color").value<QColor>(), fill->property("color").value<QColor>());
}

}  // namespace quillmar::testing
