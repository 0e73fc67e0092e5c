/*
 * Holds a fader's value, range, step and texts, signals their changes, and presents the fader to
 * assistive tools as a slider. The accessible object keeps no copy of this state and reads the
 * item at each query. An increase or decrease action goes through stepBy, which emits the proposed
 * value in change; setValue then stores whatever value the receiver hands back.
 */
#include "audiokit/AudioFaderItem3.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>

#include <cmath>

namespace quillmar::audiokit {

namespace {

class FaderAccessible final : public QAccessibleObject, public QAccessibleValueInterface, public QAccessibleActionInterface {
public:
    explicit FaderAccessible(AudioFaderItem3* item) : QAccessibleObject(item) {}
    // The cast holds because the constructor accepts no other type of object.
    AudioFaderItem3* fader() const { return static_cast<AudioFaderItem3*>(object()); }

    // Each base sits at its own address inside this object, so the pointer must be cast to the
    // exact interface before it becomes void; a plain this would point Qt at the wrong base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    // The nearest ancestor in the tree, else the window.
    QAccessibleInterface* parent() const override {
        QQuickWindow* win = fader()->window();
        for (QQuickItem* up = fader()->parentItem(); up; up = up->parentItem()) {
            // Stops below the content item so that the window itself is reported as the parent.
            // Without a window the walk runs to the top and may end in null.
            if (win && up == win->contentItem()) break;
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(up)) return found;
        }
        return win ? QAccessible::queryAccessibleInterface(win) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QWindow* window() const override { return fader()->window(); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return fader()->title();
        if (t == QAccessible::Value) return fader()->readout();
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::Slider; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.focusable = true;
        s.focused = fader()->hasActiveFocus();
        s.disabled = !fader()->kitEnabled();
        s.invisible = !fader()->isVisible();
        return s;
    }
    QRect rect() const override {
        if (!fader()->window()) return {};
        // Goes from item to scene to screen coordinates. Without a window there is no screen
        // position, hence the empty rectangle above.
        const QRectF scene = fader()->mapRectToScene(QRectF(0, 0, fader()->width(), fader()->height()));
        return QRect(fader()->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

    QVariant currentValue() const override { return fader()->value(); }
    void setCurrentValue(const QVariant&) override {}  // adjusted through its actions only
    QVariant maximumValue() const override { return fader()->upper(); }
    QVariant minimumValue() const override { return fader()->lower(); }
    QVariant minimumStepSize() const override {
        const auto s = fader()->step();
        // Without an explicit increment, the step comes from the fader's own math.
        return s ? *s : fader()->math().step(std::nullopt);
    }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        if (name == increaseAction()) fader()->stepBy(true);
        else if (name == decreaseAction()) fader()->stepBy(false);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* factory(const QString& name, QObject* object) {
    // Qt asks with the class name and then those of its base classes, so a type derived from the
    // fader matches as well. Null leaves the object to other factories.
    if (name == QLatin1String("quillmar::audiokit::AudioFaderItem3"))
        if (auto* item = qobject_cast<AudioFaderItem3*>(object)) return new FaderAccessible(item);
    return nullptr;
}

}  // namespace

void installFaderAccessibility() {
    // The static initialiser runs once, so creating many faders registers the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

AudioFaderItem3::AudioFaderItem3(QQuickItem* parent) : QQuickItem(parent) {
    installFaderAccessibility();
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(true);
}

void AudioFaderItem3::setValue(double v) {
    // NaN differs from itself, so without the second test setting NaN again would signal a change
    // each time.
    if (v == value_ || (std::isnan(v) && std::isnan(value_))) return;
    value_ = v;
    emit geometryMoved();
    // Sent after value_ is stored, so a tool that reads back on the event gets the new value.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, v);
        QAccessible::updateAccessibility(&event);
    }
}

void AudioFaderItem3::setLower(double v) {
    if (v == lower_) return;
    lower_ = v;
    emit geometryMoved();
}

void AudioFaderItem3::setUpper(double v) {
    if (v == upper_) return;
    upper_ = v;
    emit geometryMoved();
}

// Kept as a variant because unset, numeric and unreadable increments lead to different steps.
// There is no comparison, so every assignment signals.
void AudioFaderItem3::setIncrement(const QVariant& v) {
    increment_ = v;
    emit geometryMoved();
}

// Unset or null gives none, the text "0.5" gives 0.5, and the text "fast" gives NaN.
std::optional<double> AudioFaderItem3::step() const {
    if (!increment_.isValid() || increment_.isNull()) return std::nullopt;
    bool ok = false;
    const double s = increment_.toDouble(&ok);
    // A value that is no number at all steps as NaN does: to the lower bound.
    return ok ? s : std::numeric_limits<double>::quiet_NaN();
}

// Title and readout share one signal, so a listener to either hears both.
void AudioFaderItem3::setTitle(const QString& t) {
    if (t == title_) return;
    title_ = t;
    emit textsChanged();
}

void AudioFaderItem3::setReadout(const QString& t) {
    if (t == readout_) return;
    readout_ = t;
    emit textsChanged();
}

void AudioFaderItem3::setKitEnabled(bool on) {
    if (on == kitEnabled_) return;
    kitEnabled_ = on;
    emit kitEnabledChanged();
}

// A disabled fader ignores steps, including those from assistive tools.
void AudioFaderItem3::stepBy(bool up) {
    if (kitEnabled_) emit change(keyValue(up));
}

void AudioFaderItem3::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickItem::geometryChange(next, old);
    // Height and position changes send no signal; width does, as do value, bounds and increment.
    if (next.width() != old.width()) emit geometryMoved();
}

}  // namespace quillmar::audiokit
