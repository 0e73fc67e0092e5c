/*
 * Two painted QML items put the automation plot and the clip waveform on screen. Each one holds a
 * weak pointer to the desk and owns its editing model, and the inline getters read straight
 * through that model with a fixed fallback while there is none. Apart from skin and language, the
 * values QML sees are not stored here, so views depend on the notify signals to learn that the
 * model has moved on. Editing enters through the invokable operations and the gesture methods,
 * which take item coordinates.
 */
#pragma once

#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include "core/Uuid.h"
#include "editors/Automation3.h"
#include "editors/WaveEdit3.h"

namespace quillmar::desk {
// Declared ahead only, so including this header doesn't bring in the desk; code that dereferences
// desk_ needs the full type.
class Desk3;
}

class QPainterPath;

namespace quillmar::editors {

// The drawn curve of a lane: from beat 0 at the first point's value (or `level` without points) through
// every point, smooth segments as cubic curves that follow 3t² − 2t³, on level to the song's end.
QPainterPath automationCurve(const AutomationPlot3& plot, const std::vector<document::Knot3>& points, double level,
                             double end);

// The automation editor's plot as the dock hosts it: it follows the desk's focused track (a new track
// starts a fresh editor), paints the lane and turns mouse drags into strokes. The QML view around it
// holds the header and footer rows and calls its operations.
class AutomationCanvas3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(AutomationCanvas3)
    Q_PROPERTY(QObject* desk READ desk WRITE setDesk NOTIFY deskChanged)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(int lane READ lane WRITE setLane NOTIFY changed)
    Q_PROPERTY(int zoom READ zoom WRITE setZoom NOTIFY changed)
    Q_PROPERTY(bool drawing READ drawing WRITE setDrawing NOTIFY changed)
    Q_PROPERTY(bool snap READ snap WRITE setSnap NOTIFY changed)
    Q_PROPERTY(QString readout READ readout NOTIFY changed)
    Q_PROPERTY(QString laneName READ laneName NOTIFY changed)
    Q_PROPERTY(QString zoomName READ zoomName NOTIFY changed)
    Q_PROPERTY(QString shape READ shape NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    explicit AutomationCanvas3(QQuickItem* parent = nullptr);
    // With Qt's threaded render loop this runs on the render thread while the main thread waits,
    // so it may read the model but must not emit signals or create QObjects.
    void paint(QPainter* painter) override;

    // Typed as QObject because Desk3 is incomplete here; setDesk can therefore receive an object
    // of another class and has to cast before use.
    QObject* desk() const;
    void setDesk(QObject* desk);
    QString skin() const { return skin_; }
    void setSkin(const QString& skin);
    bool english() const { return english_; }
    void setEnglish(bool on);
    // Without a model the lane reads 0, so laneName and count below still ask for a definite lane.
    int lane() const { return model_ ? model_->lane() : 0; }
    void setLane(int lane);
    int zoom() const { return model_ ? model_->zoom() : 0; }
    void setZoom(int zoom);
    // The pointer test must stay first: && stops there when no editor exists, and the call behind
    // it is skipped.
    bool drawing() const { return model_ && model_->drawing(); }
    void setDrawing(bool on);
    bool snap() const { return model_ && model_->snap(); }
    void setSnap(bool on);
    QString readout() const;
    QString laneName() const { return name(lane()); }
    QString zoomName() const;
    QString shape() const;
    bool hasSelection() const { return model_ && model_->active(); }
    int count() const { return laneCount(lane()); }

    Q_INVOKABLE QString name(int lane) const;
    // A method has no notify signal, so a QML binding that calls it must also read a property such
    // as count to be evaluated again after changed.
    Q_INVOKABLE int laneCount(int lane) const;
    Q_INVOKABLE QString shapeTitle(const QString& shape) const;
    Q_INVOKABLE QString zoomTitle(int zoom) const;
    // 1 crescendo, 0 diminuendo, −1 the default.
    Q_INVOKABLE void ramp(int kind);
    Q_INVOKABLE void setShape(const QString& shape);
    Q_INVOKABLE void removeSelected();
    Q_INVOKABLE void clear();

    // Gestures in item coordinates, for the mouse and for tests.
    Q_INVOKABLE void press(double x, double y);
    Q_INVOKABLE void move(double x, double y);
    Q_INVOKABLE void release();

    // Borrowed, and null when there is no editor. Don't keep it across a track change, because the
    // fresh editor replaces the one it points to.
    Automation3* model() const { return model_.get(); }
    AutomationPlot3 plot() const;

signals:
    void deskChanged();
    // One signal serves every property except desk, so each emission makes QML read all bound ones
    // again; the getters should stay cheap.
    void changed();

protected:
    // Qt Quick delivers presses only for buttons enabled with setAcceptedMouseButtons, and the
    // move and release that follow go to the item that accepted the press.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();
    void touched();

    // Turns null by itself when the desk is destroyed, so test it before each use.
    QPointer<desk::Desk3> desk_;
    std::unique_ptr<Automation3> model_;
    QString skin_;
    bool english_ = false;
    // Being optional, it can tell "no point" from (0, 0), which is a real position at the item's
    // corner.
    std::optional<QPointF> start_;
};

// The clip editor's waveform with the editor itself, following the desk's focused track the same way.
class WaveCanvas3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(WaveCanvas3)
    Q_PROPERTY(QObject* desk READ desk WRITE setDesk NOTIFY deskChanged)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(bool hasClip READ hasClip NOTIFY changed)
    Q_PROPERTY(bool clipEnabled READ clipEnabled NOTIFY changed)
    Q_PROPERTY(QString info READ info NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasClipboard READ hasClipboard NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(double gain READ gain NOTIFY changed)
    Q_PROPERTY(double fadeIn READ fadeIn NOTIFY changed)
    Q_PROPERTY(double fadeOut READ fadeOut NOTIFY changed)
    Q_PROPERTY(double fadeInMax READ fadeInMax NOTIFY changed)
    Q_PROPERTY(double fadeOutMax READ fadeOutMax NOTIFY changed)
    Q_PROPERTY(QObject* scorePanel READ scorePanel NOTIFY scorePanelChanged)

public:
    explicit WaveCanvas3(QQuickItem* parent = nullptr);
    ~WaveCanvas3() override;
    void paint(QPainter* painter) override;

    QObject* desk() const;
    void setDesk(QObject* desk);
    QString skin() const { return skin_; }
    void setSkin(const QString& skin);
    bool english() const { return english_; }
    void setEnglish(bool on);
    QStringList chips() const;
    int currentIndex() const;
    Q_INVOKABLE bool chipEnabled(int index) const;
    bool hasClip() const { return model_ && model_->current(); }
    // hasClip covers both a missing model and a missing current clip, so the dereference after it
    // always has a target. The gain and fade getters rely on the same test.
    bool clipEnabled() const { return hasClip() && model_->current()->enabled; }
    QString info() const;
    QString status() const;
    QString errorText() const;
    bool hasClipboard() const { return model_ && model_->clipboard(); }
    bool playing() const { return model_ && model_->playing(); }
    double gain() const { return hasClip() ? model_->current()->gain : 1; }
    double fadeIn() const { return hasClip() ? model_->current()->fadeIn : 0; }
    double fadeOut() const { return hasClip() ? model_->current()->fadeOut : 0; }
    // The fallback is 0.01 and not 0, so a control running from 0 to this maximum keeps a range of
    // positive length. Only the model is tested here, so maximum() is also asked when no clip is
    // current.
    double fadeInMax() const { return model_ ? model_->maximum(WaveEdit3::Field::fadeIn) : 0.01; }
    double fadeOutMax() const { return model_ ? model_->maximum(WaveEdit3::Field::fadeOut) : 0.01; }
    QObject* scorePanel() const { return panel_.data(); }

    Q_INVOKABLE void choose(int index);
    // The tool row by its order: preview, transcribe, selectAll, zoomIn, trim, split, cut, copy, paste,
    // append, moveToCursor, mute, remove.
    Q_INVOKABLE void tool(const QString& name);
    // 0 gain, 1 fade in, 2 fade out.
    Q_INVOKABLE void commitField(int field, double value);
    Q_INVOKABLE void clearError();
    Q_INVOKABLE void closeTranscription();
    Q_INVOKABLE void press(double x);
    Q_INVOKABLE void move(double x);
    Q_INVOKABLE void select(double a, double b);

    WaveEdit3* model() const { return model_.get(); }

signals:
    void deskChanged();
    void changed();
    // Separate from changed, so bindings on the panel aren't evaluated again with every edit to
    // the clip.
    void scorePanelChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Qt calls this when the item is about to leave its window. The item itself may live on and be
    // shown again, so whatever is dropped here must be possible to rebuild.
    void releaseResources() override;

private:
    void follow();
    void openPanel();

    QPointer<desk::Desk3> desk_;
    std::unique_ptr<WaveEdit3> model_;
    // Doesn't own the panel: it reads null once the panel is deleted elsewhere, and scorePanel()
    // then gives QML null.
    QPointer<QObject> panel_;
    QString skin_;
    bool english_ = false;
    // One coordinate is enough, as the gestures of this canvas carry only x.
    double start_ = 0;
};

}  // namespace quillmar::editors
