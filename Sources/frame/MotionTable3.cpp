#include "frame/MotionTable3.h"

#include <cmath>

#include "frame/BlueprintTicks3.h"
#include "frame/PlaybackFloat3.h"

namespace quillmar::frame {

namespace {

constexpr const char* kindNames[] = {"press", "release", "selection", "dismissal",
                                     "panel", "navigation", "camera", "palette"};

// Slope of the spring's normalised curve y(u) = criticalSpring(u·T) with respect to u.
double springSlope(double u, double duration, double omega) {
    double x = omega * u * duration;
    return omega * duration * x * std::exp(-x);
}

// One plain function per kind, as QEasingCurve takes only function pointers.
template <StudioMotion3 kind>
qreal along(qreal progress) {
    static const MotionCurve shape = *curve(kind, false);
    return shape.value(progress);
}

QEasingCurve::EasingFunction alongFunction(StudioMotion3 kind) {
    switch (kind) {
    case StudioMotion3::press: return &along<StudioMotion3::press>;
    case StudioMotion3::release: return &along<StudioMotion3::release>;
    case StudioMotion3::selection: return &along<StudioMotion3::selection>;
    case StudioMotion3::dismissal: return &along<StudioMotion3::dismissal>;
    case StudioMotion3::panel: return &along<StudioMotion3::panel>;
    case StudioMotion3::navigation: return &along<StudioMotion3::navigation>;
    case StudioMotion3::camera: return &along<StudioMotion3::camera>;
    case StudioMotion3::palette: return &along<StudioMotion3::palette>;
    }
    return nullptr;
}

}  // namespace

std::optional<StudioMotion3> motionKind(const QString& name) {
    for (std::size_t i = 0; i < allMotions.size(); ++i)
        if (name == QLatin1String(kindNames[i])) return allMotions[i];
    return std::nullopt;
}

std::vector<double> bezierSpline(const MotionCurve& curve) {
    if (curve.easing == Easing::cubic) return {curve.x1, curve.y1, curve.x2, curve.y2, 1, 1};
    // The spring as Hermite segments turned into cubic Béziers; denser at the start where it bends most.
    constexpr int segments = 12;
    std::vector<double> points;
    auto at = [](int i) { double t = static_cast<double>(i) / segments; return t * t; };
    for (int i = 0; i < segments; ++i) {
        double u0 = at(i);
        double u1 = at(i + 1);
        double h = u1 - u0;
        double y0 = curve.value(u0);
        double y1 = i + 1 == segments ? 1.0 : curve.value(u1);
        double m0 = springSlope(u0, curve.duration, curve.omega);
        double m1 = i + 1 == segments ? 0.0 : springSlope(u1, curve.duration, curve.omega);
        points.insert(points.end(), {u0 + h / 3, y0 + m0 * h / 3, u1 - h / 3, y1 - m1 * h / 3, u1, y1});
    }
    return points;
}

MotionTable3* MotionTable3::shared() {
    static MotionTable3* instance = new MotionTable3;
    return instance;
}

// Each engine gets a table of its own that follows the shared one: handed to several engines, the one
// shared object would belong to whichever engine met it first, and be left half gone, belonging to
// none, when that engine goes while the others still make controls that watch it.
MotionTable3* MotionTable3::create(QQmlEngine* engine, QJSEngine*) {
    auto* instance = new MotionTable3(engine);
    MotionTable3* source = shared();
    instance->reduced_ = source->reduced();
    connect(source, &MotionTable3::reducedChanged, instance, [instance, source] { instance->setReduced(source->reduced()); });
    return instance;
}

void MotionTable3::setReduced(bool reduced) {
    if (reduced_ == reduced) return;
    reduced_ = reduced;
    emit reducedChanged();
}

int MotionTable3::duration(const QString& kind) const {
    auto motion = motionKind(kind);
    if (!motion) return 0;
    auto c = curve(*motion, reduced_);
    return c ? static_cast<int>(std::lround(c->duration * 1000)) : 0;
}

QEasingCurve MotionTable3::easing(const QString& kind) const {
    QEasingCurve easing(QEasingCurve::Linear);
    if (auto motion = motionKind(kind)) easing.setCustomType(alongFunction(*motion));
    return easing;
}

QVariantList MotionTable3::bezier(const QString& kind) const {
    auto motion = motionKind(kind);
    QVariantList list;
    if (!motion) return {0.0, 0.0, 1.0, 1.0, 1.0, 1.0};
    for (double v : bezierSpline(*curve(*motion, false))) list.append(v);
    return list;
}

double MotionTable3::value(const QString& kind, double progress) const {
    auto motion = motionKind(kind);
    if (!motion) return progress >= 1 ? 1 : 0;
    return curve(*motion, false)->value(progress);
}

QVariantMap MotionTable3::playbackFloat(double elapsed) const {
    PlaybackFloat3 pose(elapsed);
    return {{QStringLiteral("opacity"), pose.opacity}, {QStringLiteral("lift"), pose.lift}};
}

int MotionTable3::playbackFloatStep(double elapsed, bool compact) const {
    return static_cast<int>(std::lround(1000 * PlaybackFloat3::step(elapsed, compact)));
}

double MotionTable3::mediaTime() const { return frame::mediaTime(); }

}  // namespace quillmar::frame
