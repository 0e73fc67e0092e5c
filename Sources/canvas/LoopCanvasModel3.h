#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <string>
#include <vector>

#include "canvas/LoopBoard3.h"
#include "canvas/LoopHover3.h"
#include "canvas/LoopLayout3.h"
#include "routing/LoopSession3.h"

// The patch canvas's state and the values its cards, sockets and cables show, over one routing session.
// The QML view forwards pointer and key events in board coordinates and draws what this publishes.
// Sockets are addressed by their index in `sockets` (source pins, then bus pins), source cards by their
// index in `sourceCards`, bus cards by the bus's position.
namespace quillmar::canvas {

class LoopCanvasModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSessionObject NOTIFY sessionChanged)
    Q_PROPERTY(bool standalone READ standalone WRITE setStandalone NOTIFY standaloneChanged)
    Q_PROPERTY(QString skin READ skinName WRITE setSkinName NOTIFY skinChanged)
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY offeredChanged)
    Q_PROPERTY(double viewHeight READ viewHeight WRITE setViewHeight NOTIFY offeredChanged)
    Q_PROPERTY(double boardWidth READ boardWidth NOTIFY layoutChanged)
    Q_PROPERTY(double boardHeight READ boardHeight NOTIFY layoutChanged)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY layoutChanged)
    Q_PROPERTY(double middle READ middle NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList sourceCards READ sourceCards NOTIFY cardsChanged)
    Q_PROPERTY(QVariantList busCards READ busCards NOTIFY cardsChanged)
    Q_PROPERTY(QVariantList sockets READ sockets NOTIFY cardsChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY cardsChanged)
    Q_PROPERTY(int armed READ armedIndex NOTIFY armedChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(bool cancelDrag READ cancelDrag NOTIFY dragChanged)
    Q_PROPERTY(QString hoveredCable READ hoveredCableText NOTIFY hoverChanged)
    Q_PROPERTY(QString hoveredCard READ hoveredCardText NOTIFY hoverChanged)
    Q_PROPERTY(QString hoveredPort READ hoveredPortText NOTIFY hoverChanged)
    Q_PROPERTY(QString channelDevice READ channelDeviceText NOTIFY channelChanged)
    Q_PROPERTY(QString channelBus READ channelBusText NOTIFY channelChanged)
    // The device the input-channel sheet shows, as {id, name, channels, labels}; empty while it is closed.
    Q_PROPERTY(QVariantMap channelPort READ channelPort NOTIFY channelChanged)
    // The sheet's starting bus: `channelBus`, else the first bus.
    Q_PROPERTY(QString channelStartBus READ channelStartBus NOTIFY channelChanged)
    // Grows with every change of the cable drawing (strokes or trace).
    Q_PROPERTY(int revision READ revision NOTIFY strokesChanged)
    Q_PROPERTY(QString selectedCable READ selectedText NOTIFY selectedCableChanged)

public:
    explicit LoopCanvasModel3(QObject* parent = nullptr);

    routing::LoopSession3* session() const { return session_; }
    void setSession(routing::LoopSession3* session);
    QObject* sessionObject() const;
    void setSessionObject(QObject* session);
    bool standalone() const { return standalone_; }
    void setStandalone(bool on);
    frame::StudioSkin skin() const { return skin_; }
    QString skinName() const;
    void setSkinName(const QString& raw);
    void setSkin(frame::StudioSkin skin);
    double viewWidth() const { return offered_.width; }
    double viewHeight() const { return offered_.height; }
    void setViewWidth(double w);
    void setViewHeight(double h);
    void setOffered(Size size);

    const LoopLayout3& layout() const { return layout_; }
    double boardWidth() const { return layout_.size.width; }
    double boardHeight() const { return layout_.size.height; }
    double cardWidth() const { return layout_.width; }
    double middle() const { return layout_.middle; }
    QVariantList sourceCards() const { return sourceCards_; }
    QVariantList busCards() const { return busCards_; }
    QVariantList sockets() const { return sockets_; }
    QString hint() const;
    const std::vector<LoopPin3>& pins() const { return pins_; }
    int indexOf(const LoopPin3& pin) const;

    const std::optional<LoopPin3>& armed() const { return armed_; }
    int armedIndex() const { return armed_ ? indexOf(*armed_) : -1; }
    const std::optional<LoopDrag3>& drag() const { return drag_; }
    bool dragging() const { return drag_.has_value(); }
    bool cancelDrag() const { return cancelDrag_; }
    // The drag as drawn: none while edits are closed or after Escape.
    std::optional<LoopDrag3> liveDrag() const;
    const LoopHover3& hoverState() const { return hover_; }
    const std::optional<devices::AudioPort3>& channelDevice() const { return channelDevice_; }
    const std::optional<Uuid>& channelBus() const { return channelBus_; }
    int revision() const { return revision_; }

    // The cable strokes in painting order and the selected cable's curve, for the painted board.
    std::vector<LoopStroke3> strokes() const;
    std::optional<Cubic> traceCurve() const;
    std::optional<routing::LoopCable3> selectedCable() const;

    // The name of a socket: the source's label, or the bus's name ("Bus" when it is gone).
    std::string title(const LoopPin3& pin) const;
    Q_INVOKABLE QString title(int pin) const;

    // ---- Pointer and keys ----
    Q_INVOKABLE void hover(double x, double y);
    Q_INVOKABLE void clearHover();
    // A click on the cable canvas: disarms and selects the cable under the point, or nothing.
    Q_INVOKABLE void click(double x, double y);
    // Handled unless nothing is armed, dragged or selected; never in the embedded look.
    Q_INVOKABLE bool escape();
    // A press on a socket starts a gesture; moves past 4 points drag, a release within them taps.
    Q_INVOKABLE void press(int pin, double x, double y);
    Q_INVOKABLE void move(double x, double y);
    Q_INVOKABLE void release(double x, double y);
    // The system took the gesture away: only the drag goes.
    Q_INVOKABLE void cancelGesture();
    Q_INVOKABLE void tap(int pin);
    // The socket's cables for its menu: {id, text}.
    Q_INVOKABLE QVariantList portCables(int pin) const;
    // Choosing a cable from a menu: disarms and selects it.
    Q_INVOKABLE void choose(const QString& cable);

    // ---- Source cards ----
    Q_INVOKABLE void toggleSourceMute(int card);
    Q_INVOKABLE void setSourceGain(int card, double db);
    Q_INVOKABLE void removeSource(int card);
    Q_INVOKABLE void send(int card, int side, int bus);
    Q_INVOKABLE void inputChannels(int card);
    Q_INVOKABLE void closeChannels();

    // ---- Bus cards ----
    Q_INVOKABLE void toggleBusMute(int bus);
    Q_INVOKABLE void setBusGain(int bus, double db);
    Q_INVOKABLE void toggleRecord(int bus);
    Q_INVOKABLE void removeBus(int bus);
    // An output id, or "" to stop monitoring.
    Q_INVOKABLE void setMonitor(int bus, const QString& output);

    // One fader gesture as one undo step, while edits are open.
    Q_INVOKABLE void faderDrag(bool begin);
    // {x, width, color, lit} of the companion window's meter for the bus.
    Q_INVOKABLE QVariantList meter(int bus, double width) const;
    Q_INVOKABLE double meterFraction(int bus) const;
    Q_INVOKABLE QString readout(double db) const;

    bool editsOpen() const;

signals:
    void sessionChanged();
    void standaloneChanged();
    void skinChanged();
    void offeredChanged();
    void layoutChanged();
    void cardsChanged();
    void armedChanged();
    void dragChanged();
    void hoverChanged();
    void channelChanged();
    void strokesChanged();
    void levelsChanged();
    void selectedCableChanged();
    // The canvas should take keyboard focus (stand-alone only).
    void focusWanted();

protected:
    // The session's bus levels; a seam for tests, since only a run publishes them.
    virtual const std::vector<float>& levels() const;
    // Recomputes what the cards and sockets show.
    void refreshCards();
    // New levels from the run: the meters follow them on their own; the cards are recomputed only when
    // a bus starts or stops sounding, so cables and cards are not redrawn at the meters' rate.
    void levelsMoved();

private:
    void rebuild();
    void setArmed(std::optional<LoopPin3> pin);
    void setDrag(std::optional<LoopDrag3> drag);
    void setSelected(std::optional<Uuid> id);
    void applyHover(unsigned change);
    bool ready() const;
    std::vector<routing::LoopCable3> attached(const LoopPin3& pin) const;
    const routing::LoopGraph3* graph() const;
    std::optional<devices::AudioPort3> devicePort(const routing::LoopSource3& s) const;
    void editBus(int bus, const std::function<void(routing::LoopBus3&)>& change);
    std::string text(const char* zh, const char* en) const;

    QPointer<routing::LoopSession3> session_;
    std::vector<QMetaObject::Connection> links_;
    bool standalone_ = false;
    frame::StudioSkin skin_ = frame::defaultSkin;
    Size offered_;
    LoopLayout3 layout_;
    std::vector<LoopPin3> pins_;
    QVariantList sourceCards_, busCards_, sockets_;
    std::vector<bool> sounding_;  // each bus's `hasLevel` as the cards show it
    std::optional<LoopPin3> armed_;
    std::optional<LoopDrag3> drag_;
    bool cancelDrag_ = false;
    LoopHover3 hover_;
    std::optional<devices::AudioPort3> channelDevice_;
    std::optional<Uuid> channelBus_;
    bool lastReady_ = false;
    int revision_ = 0;
    // The gesture on a socket.
    int pressPin_ = -1;
    Point pressAt_;

    QString hoveredCableText() const;
    QString hoveredCardText() const;
    QString hoveredPortText() const;
    QString channelDeviceText() const;
    QString channelBusText() const;
    QVariantMap channelPort() const;
    QString channelStartBus() const;
    QString selectedText() const;
};

}  // namespace quillmar::canvas
