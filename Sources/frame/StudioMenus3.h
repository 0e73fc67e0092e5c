#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QVariantList>

#include <functional>
#include <memory>

#include "frame/FocusRegistry3.h"
#include "frame/PreferenceHistory3.h"
#include "frame/Studio.h"

namespace quillmar::frame {

// The studio's own menu commands: it reads the window's focused values (the menu target and the
// "return to the arrangement" action) and follows the "english" setting. Its commands come with the tools.
class StudioMenus3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)
    Q_PROPERTY(bool canReturnToArrangement READ canReturnToArrangement NOTIFY focusChanged)

public:
    explicit StudioMenus3(QObject* parent = nullptr);

    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);
    bool english() const { return english_; }
    void setEnglish(bool english);

    bool canReturnToArrangement() const;
    Q_INVOKABLE void returnToArrangement();

signals:
    void windowChanged();
    void englishChanged();
    void focusChanged();

private:
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection watch_;
    bool english_ = false;
};

// The settings window's model: its undoable history and the four settings it binds through it.
class StudioPreferences3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(quillmar::frame::PreferenceHistory3* history READ history CONSTANT)
    Q_PROPERTY(quillmar::frame::TrackedSetting3* skin READ skin CONSTANT)
    Q_PROPERTY(quillmar::frame::TrackedSetting3* showTips READ showTips CONSTANT)
    Q_PROPERTY(quillmar::frame::TrackedSetting3* tightRows READ tightRows CONSTANT)
    Q_PROPERTY(quillmar::frame::TrackedSetting3* slimMixer READ slimMixer CONSTANT)

public:
    StudioPreferences3(std::shared_ptr<Studio> studio, platform::Defaults& defaults, std::function<void()> openWindow,
                       QObject* parent = nullptr);

    PreferenceHistory3* history() { return &history_; }
    TrackedSetting3* skin() { return skin_; }
    TrackedSetting3* showTips() { return showTips_; }
    TrackedSetting3* tightRows() { return tightRows_; }
    TrackedSetting3* slimMixer() { return slimMixer_; }
    Studio* studio() const { return studio_.get(); }

    Q_INVOKABLE void openWindow();
    // The nine skins in chooser order, each {raw, title}.
    Q_INVOKABLE QVariantList skins(bool english) const;

private:
    std::shared_ptr<Studio> studio_;
    std::function<void()> openWindow_;
    PreferenceHistory3 history_;
    TrackedSetting3* skin_;
    TrackedSetting3* showTips_;
    TrackedSetting3* tightRows_;
    TrackedSetting3* slimMixer_;
};

}  // namespace quillmar::frame
