#pragma once

#include <QQuickItem>
#include <QVariant>

#include "audiokit/AudioFaderMath3.h"

// The fader's C++ base: its arithmetic over the item's own width, and its accessible element (one slider
// whose value text is `readout`; its drawn parts are not in the tree). The QML item draws it and handles
// the pointer and the keys.
namespace quillmar::audiokit {

class AudioFaderItem3 : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY geometryMoved)
    Q_PROPERTY(double lower READ lower WRITE setLower NOTIFY geometryMoved)
    Q_PROPERTY(double upper READ upper WRITE setUpper NOTIFY geometryMoved)
    // A number, or undefined for the default step.
    Q_PROPERTY(QVariant increment READ increment WRITE setIncrement NOTIFY geometryMoved)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY textsChanged)
    Q_PROPERTY(QString readout READ readout WRITE setReadout NOTIFY textsChanged)
    // The kit's enabled flag; Qt's own `enabled` stays on so hover and keys still arrive.
    Q_PROPERTY(bool kitEnabled READ kitEnabled WRITE setKitEnabled NOTIFY kitEnabledChanged)
    Q_PROPERTY(double travel READ travel NOTIFY geometryMoved)
    Q_PROPERTY(double knobOffset READ knobOffset NOTIFY geometryMoved)
    Q_PROPERTY(bool hasZeroMark READ hasZeroMark NOTIFY geometryMoved)
    Q_PROPERTY(double zeroMark READ zeroMark NOTIFY geometryMoved)

public:
    explicit AudioFaderItem3(QQuickItem* parent = nullptr);

    double value() const { return value_; }
    void setValue(double v);
    double lower() const { return lower_; }
    void setLower(double v);
    double upper() const { return upper_; }
    void setUpper(double v);
    QVariant increment() const { return increment_; }
    void setIncrement(const QVariant& v);
    QString title() const { return title_; }
    void setTitle(const QString& t);
    QString readout() const { return readout_; }
    void setReadout(const QString& t);
    bool kitEnabled() const { return kitEnabled_; }
    void setKitEnabled(bool on);

    AudioFaderMath3 math() const { return {lower_, upper_, width()}; }
    std::optional<double> step() const;
    double travel() const { return math().travel(); }
    double knobOffset() const { return math().offset(value_); }
    bool hasZeroMark() const { return math().zeroMark().has_value(); }
    double zeroMark() const { return math().zeroMark().value_or(0); }

    // The value under a pointer at x of the item.
    Q_INVOKABLE double pointerValue(double x) const { return math().atPointer(x); }
    // The value after one arrow key, limited to the range.
    Q_INVOKABLE double keyValue(bool up) const { return math().key(value_, up, step()); }
    // What the arrows and the accessible actions do: `change(keyValue(up))` while the kit is enabled.
    Q_INVOKABLE void stepBy(bool up);

signals:
    void geometryMoved();
    void textsChanged();
    void kitEnabledChanged();
    // The caller's callbacks.
    void change(double value);
    void drag(bool moving);

protected:
    void geometryChange(const QRectF& next, const QRectF& old) override;

private:
    double value_ = 0;
    double lower_ = 0;
    double upper_ = 1;
    QVariant increment_;
    QString title_, readout_;
    bool kitEnabled_ = true;
};

// Installs the fader's accessible element (once per process).
void installFaderAccessibility();

}  // namespace quillmar::audiokit
