#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

#include "frame/StudioMotion3.h"

// The named curves for QML animations. `reduced` mirrors the desktop's reduce-motion setting: the one
// shared instance is fed by whoever watches that setting, each engine's own follows it, and every
// duration is 0 while it holds.
namespace quillmar::frame {

class MotionTable3 : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Motion3)
    QML_SINGLETON
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)

public:
    static MotionTable3* shared();
    static MotionTable3* create(QQmlEngine*, QJSEngine*);

    bool reduced() const { return reduced_; }
    void setReduced(bool reduced);

    // Milliseconds of the kind's animation ("press", "release", "selection", ...); 0 when reduced or
    // for an unknown kind.
    Q_INVOKABLE int duration(const QString& kind) const;
    // The kind's curve as an easing curve for QML animations (`easing: Motion3.easing(kind)`), evaluated by
    // the curve table itself. (Qt 6.4's BezierSpline easing writes past its buffer, so it is not used.)
    Q_INVOKABLE QEasingCurve easing(const QString& kind) const;
    // The curve as the points of a Bézier spline (several segments for the spring).
    Q_INVOKABLE QVariantList bezier(const QString& kind) const;
    // The animated fraction of the kind's curve at `progress` (0 … 1), ignoring `reduced`.
    Q_INVOKABLE double value(const QString& kind, double progress) const;
    // The floating note's pose after `elapsed` seconds: { opacity, lift }.
    Q_INVOKABLE QVariantMap playbackFloat(double elapsed) const;
    // How long, in milliseconds, the floating note may wait after `elapsed` before it is drawn again.
    Q_INVOKABLE int playbackFloatStep(double elapsed, bool compact) const;
    // Now on the media clock, in seconds: the monotonic clock on which the desk and the stage stamp the
    // start of playback (`PlaybackFeedback3.startedAt`).
    Q_INVOKABLE double mediaTime() const;

signals:
    void reducedChanged();

private:
    explicit MotionTable3(QObject* parent = nullptr) : QObject(parent) {}
    bool reduced_ = false;
};

std::optional<StudioMotion3> motionKind(const QString& name);
// The curve as Bézier spline points from (0, 0) to (1, 1), flattened in groups of six
// (control 1, control 2, end point) as QML's BezierSpline easing takes them.
std::vector<double> bezierSpline(const MotionCurve& curve);

}  // namespace quillmar::frame
