#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>

#include <span>

#include "frame/StudioSkin.h"

namespace quillmar::instrument {

// The last voice take's levels, one column per pixel, mirrored about the middle line. The samples stay
// in C++: a take can hold millions of them.
class VoiceStrip3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage READ stage WRITE setStage NOTIFY stageChanged)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY stageChanged)
    Q_PROPERTY(bool hasTake READ hasTake NOTIFY takeChanged)

public:
    explicit VoiceStrip3(QQuickItem* parent = nullptr);
    QObject* stage() const { return stage_; }
    void setStage(QObject* stage);
    bool hasTake() const;
    void paint(QPainter* painter) override;
    static void draw(QPainter& p, double width, double height, std::span<const float> levels, QColor color);

signals:
    void stageChanged();
    void takeChanged();

private:
    QPointer<QObject> stage_;
    QMetaObject::Connection link_;
    QColor color_ = Qt::red;
};

// The record button's action: nothing in practice, stop while the transport runs, else a voice take.
class VoiceAction3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage MEMBER stage_)

public:
    using QObject::QObject;
    Q_INVOKABLE void press();

private:
    QPointer<QObject> stage_;
};

// The candy skins' banner over the keys: a wavy staff, the held note and a label.
class CandyStaff3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER title_ WRITE setTitle NOTIFY changed)
    Q_PROPERTY(int note MEMBER note_ WRITE setNote NOTIFY changed)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)

public:
    explicit CandyStaff3(QQuickItem* parent = nullptr);
    void setTitle(const QString& t);
    void setNote(int n);
    QString skin() const { return QString::fromUtf8(frame::rawValue(skin_)); }
    void setSkin(const QString& raw);
    void paint(QPainter* painter) override;
    // The label: the note's name on its hue, or the title on cream when no note is held.
    static QString label(const QString& title, int note);
    static QColor labelFill(int note);
    static void draw(QPainter& p, double w, double h, const QString& title, int note, frame::StudioSkin skin);

signals:
    void changed();

private:
    QString title_;
    int note_ = -1;
    frame::StudioSkin skin_ = frame::defaultSkin;
};

}  // namespace quillmar::instrument
