#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string_view>

#include "platform/defaults/Defaults.h"

namespace quillmar::frame {

// Where the desktop's "reduce motion" choice comes from.
class MotionSource3 : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True when the desktop asks for reduced motion; none while it cannot be read.
    virtual std::optional<bool> reduced() const = 0;
signals:
    void changed();
};

// The desktop's setting through the settings portal (org.freedesktop.portal.Settings on the session
// bus): GNOME's org.gnome.desktop.interface enable-animations false, or KDE's AnimationDurationFactor 0,
// means reduced. Asked without blocking; none until (and unless) the portal answers.
std::unique_ptr<MotionSource3> desktopMotionSource();

// The one reduce-motion flag of the interface: the desktop's setting where it can be read, otherwise our
// own setting "studio.reduceMotion" (false when unset). Every animation of the frame reads it.
class ReduceMotion3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduced READ reduced NOTIFY reducedChanged)

public:
    static constexpr std::string_view key = "studio.reduceMotion";

    ReduceMotion3(std::unique_ptr<MotionSource3> desktop, platform::Defaults& defaults, QObject* parent = nullptr);

    // Over the desktop portal and the process-wide settings, made on first use.
    static ReduceMotion3& shared();

    bool reduced() const noexcept { return reduced_; }
    // Reads the sources again (after our own setting changed).
    Q_INVOKABLE void reload();

signals:
    void reducedChanged(bool reduced);

private:
    std::unique_ptr<MotionSource3> desktop_;
    platform::Defaults& defaults_;
    bool reduced_ = false;
};

// What QML sees as the singleton `ReduceMotion3`: one per engine over the shared flag.
class ReduceMotionView : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduced READ reduced NOTIFY reducedChanged)

public:
    explicit ReduceMotionView(QObject* parent = nullptr);
    bool reduced() const { return ReduceMotion3::shared().reduced(); }

signals:
    void reducedChanged(bool reduced);
};

}  // namespace quillmar::frame
