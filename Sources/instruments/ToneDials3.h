#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>

#include <optional>

#include "frame/StudioSkin.h"

#include "frame/Links3.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::instrument {

// The four tone knobs of the stage's track over the song's `tones`: one undo step per drag, reset to the
// defaults in one step.
class ToneDials3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage READ stage WRITE setStage NOTIFY changed)
    Q_PROPERTY(QVariantList values READ values NOTIFY changed)
    Q_PROPERTY(QStringList labels READ labels NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool classical READ classical NOTIFY changed)

public:
    explicit ToneDials3(QObject* parent = nullptr);

    QObject* stage() const;
    void setStage(QObject* stage);
    QVariantList values() const;
    QStringList labels() const;
    QString title() const;
    bool classical() const;

    // The track's four values, the defaults where the song has none.
    std::array<double, 4> tones() const;
    // A drag of knob `index` by `dy` points down from where it began; the first change of a drag takes
    // the undo snapshot.
    Q_INVOKABLE void drag(int index, double dy);
    Q_INVOKABLE void end();
    Q_INVOKABLE void reset();
    // "75" for 0.75.
    Q_INVOKABLE static QString percent(double v);

signals:
    void changed();

private:
    stage::Studio* studio() const;
    void write(const std::array<double, 4>& values);

    QPointer<QObject> stage_;
    frame::Links3 links_;
    std::optional<double> base_;
};

// One knob: the base circle, the value arc, the inner face and the pointer.
class ToneKnob3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value MEMBER value_ WRITE setValue NOTIFY changed)
    Q_PROPERTY(int index MEMBER index_ NOTIFY changed)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)

public:
    explicit ToneKnob3(QQuickItem* parent = nullptr);
    void setValue(double v);
    QString skin() const { return QString::fromUtf8(frame::rawValue(skin_)); }
    void setSkin(const QString& raw);
    void paint(QPainter* painter) override;
    static void draw(QPainter& p, double size, double value, int index, frame::StudioSkin skin);

signals:
    void changed();

private:
    double value_ = 0;
    int index_ = 0;
    frame::StudioSkin skin_ = frame::defaultSkin;
};

}  // namespace quillmar::instrument
