#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/GuitarRig.h"
#include "frame/BlueprintLayout3.h"
#include "frame/Feedback3.h"
#include "frame/FocusRegistry3.h"
#include "frame/StudioSkin.h"
#include "rigs/RigSession3.h"

namespace quillmar::desk {
class Desk3;
}
namespace quillmar::stage {
class Studio;
}
namespace quillmar::platform {
class Defaults;
}

namespace quillmar::rigs {

// One connection point of a node: its output side (send) or its input side.
struct Jack {
    std::string id;
    bool send = false;

    friend bool operator==(const Jack&, const Jack&) = default;
};

// Node names in texts.
struct BlueprintLabels3 {
    const GuitarRig& rig;
    bool english = false;

    // "Input", "Output", or "<position> · <kind>"; "" for a key that names no node.
    std::string node(std::string_view key) const;
};

// Whether a signal gets from "in" to "out" over the cables that are not muted.
bool connected(const GuitarRig& rig);
// The rig's cables: its own, else the serial chain.
std::vector<Cable> cables(const GuitarRig& rig);
// The cable's curve between a send port and a receive port on screen.
QPainterPath cablePath(QPointF from, QPointF to, double zoom);
// Input-side and output-side jack colours and a card's background, per skin.
std::uint32_t mint(frame::StudioSkin skin);
std::uint32_t receive(frame::StudioSkin skin);

class BlueprintEditor3;

// The Edit menu's undo and redo while the editor is shown: the editor's own history.
class BlueprintEdits3 : public frame::EditSource3 {
    Q_OBJECT
public:
    explicit BlueprintEdits3(BlueprintEditor3& editor);
    frame::EditTarget3 editTarget() override;

private:
    BlueprintEditor3& editor_;
};

// The rig blueprint editor's state and every operation on it, apart from the view that shows it.
class BlueprintEditor3 : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(BlueprintState)
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudioObject NOTIFY studioChanged)
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY deskChanged)
    Q_PROPERTY(quillmar::frame::HistoryFeedback3* historyFeedback READ historyFeedback CONSTANT)
    Q_PROPERTY(quillmar::frame::EditSource3* edits READ edits CONSTANT)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(double zoom READ zoom NOTIFY changed)
    Q_PROPERTY(double panX READ panX NOTIFY changed)
    Q_PROPERTY(double panY READ panY NOTIFY changed)
    Q_PROPERTY(bool flying READ flying NOTIFY changed)
    Q_PROPERTY(bool manualView READ manualView NOTIFY changed)
    Q_PROPERTY(QStringList ids READ idList NOTIFY changed)
    Q_PROPERTY(int pedalCount READ pedalCount NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(bool bypass READ bypass NOTIFY changed)
    Q_PROPERTY(bool connected READ isConnected NOTIFY changed)
    Q_PROPERTY(bool hasCable READ hasCable NOTIFY changed)
    Q_PROPERTY(bool cableMuted READ cableMuted NOTIFY changed)
    Q_PROPERTY(double cableGain READ cableGain NOTIFY changed)
    Q_PROPERTY(QString cableRoute READ cableRoute NOTIFY changed)
    Q_PROPERTY(QString selectedNode READ selectedNodeText NOTIFY changed)
    Q_PROPERTY(QString moving READ movingText NOTIFY changed)
    Q_PROPERTY(QString picked READ pickedText NOTIFY changed)
    Q_PROPERTY(QString notice READ noticeText NOTIFY changed)
    Q_PROPERTY(QString failure READ failureText WRITE setFailureText NOTIFY changed)
    Q_PROPERTY(bool auditioned READ auditioned NOTIFY changed)
    Q_PROPERTY(bool english READ english NOTIFY changed)
    Q_PROPERTY(double zoomTarget READ zoomTarget NOTIFY changed)
    Q_PROPERTY(QString zoomReadout READ zoomReadout NOTIFY changed)

public:
    static constexpr std::size_t maxPedals = GuitarRig::maxPedals;
    static constexpr double flightSeconds = 0.42;
    static constexpr std::string_view bookmarkKey = "blueprint.manualView3";

    explicit BlueprintEditor3(QObject* parent = nullptr);
    // Tests hand the stage, the optional desk and the settings straight in; the session starts at once.
    BlueprintEditor3(stage::Studio& studio, desk::Desk3* desk, platform::Defaults& settings, QObject* parent = nullptr);
    ~BlueprintEditor3() override;

    void classBegin() override {}
    void componentComplete() override;

    // ---- State ----
    const RigSession3& session() const { return *session_; }
    const GuitarRig& rig() const { return session_->rig; }
    const frame::BlueprintViewport3& camera() const noexcept { return camera_; }
    const std::optional<frame::BlueprintFlight3>& flight() const noexcept { return flight_; }
    const frame::BlueprintLayout3& positions() const noexcept { return positions_; }
    frame::BlueprintSize3 viewport() const noexcept { return viewport_; }
    const std::optional<std::string>& focusedNode() const noexcept { return focusedNode_; }
    const std::optional<std::string>& selectedNode() const noexcept { return selectedNode_; }
    const std::optional<Jack>& pickedJack() const noexcept { return picked_; }
    const std::optional<QPointF>& lineEnd() const noexcept { return lineEnd_; }
    const std::optional<Cable>& edge() const noexcept { return edge_; }
    const std::string& notice() const noexcept { return notice_; }
    const std::optional<std::string>& movingNode() const noexcept { return moving_; }
    QPointF shift() const noexcept { return shift_; }
    // Reduced motion as the settings say, unless a test set it.
    bool reduced() const;
    void setReduced(std::optional<bool> reduced) { reduced_ = reduced; }
    // Refits run on the next turn of the event loop; tests may run them at once.
    void setDeferRefit(bool defer) { deferRefit_ = defer; }

    // ---- Geometry (19.102) ----
    std::vector<std::string> ids() const;
    frame::BlueprintPoint3 world(const std::string& key) const;
    QPointF screen(const std::string& key) const;
    QPointF port(const Jack& jack) const;
    void moveCamera(const frame::BlueprintViewport3& target, bool animated);
    Q_INVOKABLE void tick(double time);
    void fitAll(frame::BlueprintSize3 size, bool animated);
    void refit();
    void refitNow();
    void resize(frame::BlueprintSize3 size);
    void refreshLayout();
    Q_INVOKABLE void focus(const QString& key);
    Q_INVOKABLE void magnify(double zoom);
    Q_INVOKABLE void arrange();
    void saveView();
    Q_INVOKABLE void zoomIn() { magnify(std::max(zoomTarget() * 1.25, 0.1)); }
    Q_INVOKABLE void zoomOut() { magnify(zoomTarget() / 1.25); }
    Q_INVOKABLE void fitView() { fitAll(viewport_, true); }

    // ---- Graph edits (19.103) ----
    bool add(EffectKind kind);
    void join(const Jack& a, const Jack& b);
    void dragChanged(const std::string& key, QPointF translation);
    void dragEnded(const std::string& key, QPointF translation);
    void changeCable(const Cable& cable, const std::function<void(Cable&)>& update);
    Q_INVOKABLE void clear();

    // ---- Session commands (19.101) ----
    Q_INVOKABLE void step(bool forward);
    // Applies the rig; false with `failure` set when the target refused.
    Q_INVOKABLE bool done();
    Q_INVOKABLE void discard() { failure_.clear(); emitChanged(); }

    // ---- QML side ----
    Q_INVOKABLE void resizeTo(double width, double height) { resize({width, height}); }
    Q_INVOKABLE double viewportWidth() const { return viewport_.width; }
    Q_INVOKABLE void addKind(int kind);
    // The kind's title in the editor's language, by catalogue position.
    Q_INVOKABLE QString kindTitle(int kind) const;
    Q_INVOKABLE QString title(const QString& key) const;
    Q_INVOKABLE QString label(const QString& key) const;
    Q_INVOKABLE double screenX(const QString& key) const { return screen(key.toStdString()).x(); }
    Q_INVOKABLE double screenY(const QString& key) const { return screen(key.toStdString()).y(); }
    Q_INVOKABLE double portX(const QString& key, bool send) const { return port({key.toStdString(), send}).x(); }
    Q_INVOKABLE double portY(const QString& key, bool send) const { return port({key.toStdString(), send}).y(); }
    Q_INVOKABLE bool isPedal(const QString& key) const;
    Q_INVOKABLE bool pedalOn(const QString& key) const;
    Q_INVOKABLE QString pedalColour(const QString& key) const;
    Q_INVOKABLE double knob(const QString& key, int index) const;
    Q_INVOKABLE QString knobLabel(const QString& key, int index) const;
    Q_INVOKABLE QString knobText(const QString& key, int index) const;
    Q_INVOKABLE void setKnob(const QString& key, int index, double value);
    Q_INVOKABLE void resetKnob(const QString& key, int index);
    Q_INVOKABLE void adjusting(bool on);
    Q_INVOKABLE void togglePower(const QString& key);
    Q_INVOKABLE void remove(const QString& key);
    Q_INVOKABLE void select(const QString& key);
    Q_INVOKABLE QString outputText() const;
    // The selected cable's gain, "%+.1f dB".
    Q_INVOKABLE QString gainText() const;
    // The guitar source's name, for the input terminal.
    Q_INVOKABLE QString sourceText() const;
    // Whether two pedals share a kind: tiny overview nodes then carry their numbers.
    Q_INVOKABLE bool kindsRepeat() const;
    Q_INVOKABLE QString cableMenuText(int index) const;
    Q_INVOKABLE QString focusText() const { return QString::number(pedalCount()) + QStringLiteral("/12"); }
    Q_INVOKABLE QString mintColour(const QString& skin) const;
    Q_INVOKABLE QString receiveColour(const QString& skin) const;
    // A jack pressed, dragged or dropped at a point of the canvas.
    Q_INVOKABLE void jackMoved(const QString& key, bool send, double x, double y);
    Q_INVOKABLE void jackDropped(const QString& key, bool send, double x, double y);
    Q_INVOKABLE void jackTapped(const QString& key, bool send);
    Q_INVOKABLE bool jackConnected(const QString& key, bool send) const;
    Q_INVOKABLE void nodeDragged(const QString& key, double dx, double dy) { dragChanged(key.toStdString(), {dx, dy}); }
    Q_INVOKABLE void nodeDropped(const QString& key, double dx, double dy) { dragEnded(key.toStdString(), {dx, dy}); }
    // Background gestures of the canvas: a drag (its translation; the end also gives the point), a pinch
    // (its magnification and anchor point).
    Q_INVOKABLE void panMoved(double dx, double dy);
    Q_INVOKABLE void panEnded(double x, double y, double dx, double dy);
    Q_INVOKABLE void pinched(double scale, double anchorX, double anchorY);
    Q_INVOKABLE void pinchEnded() { zoomStart_.reset(); }
    // The cable at a canvas point (the last drawn first), as its index in `cables`; −1 for none.
    int cableAt(QPointF point) const;
    Q_INVOKABLE void selectCable(int index);
    Q_INVOKABLE QStringList cableRoutes() const;
    Q_INVOKABLE void setGain(double db);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void resetGain();
    Q_INVOKABLE void cut();
    Q_INVOKABLE void cancelCable() { edge_.reset(); emitChanged(); }
    Q_INVOKABLE void toggleBypass();
    Q_INVOKABLE void parallelDemo();
    Q_INVOKABLE void serial();
    Q_INVOKABLE void test();
    // The editor goes away: the view is saved, the flight stopped and an audition undone. Once per showing.
    Q_INVOKABLE void leave();
    // A host that keeps the editor while hidden shows it again: a fresh session over the target as it is
    // now, and the saved view on the next sizing.
    Q_INVOKABLE void reopen();

    int revision() const noexcept { return revision_; }
    double zoom() const noexcept { return camera_.zoom; }
    double panX() const noexcept { return camera_.pan.x; }
    double panY() const noexcept { return camera_.pan.y; }
    bool flying() const noexcept { return flight_.has_value(); }
    bool manualView() const noexcept { return manualView_; }
    QStringList idList() const;
    int pedalCount() const { return session_ ? static_cast<int>(rig().pedals.size()) : 0; }
    bool canUndo() const { return session_ && session_->history.undoAction().has_value(); }
    bool canRedo() const { return session_ && session_->history.redoAction().has_value(); }
    bool bypass() const { return session_ && rig().bypass; }
    bool isConnected() const { return session_ && connected(rig()); }
    bool hasCable() const noexcept { return edge_.has_value(); }
    bool cableMuted() const noexcept { return edge_ && edge_->mute; }
    double cableGain() const noexcept { return edge_ ? edge_->gainDB : 0; }
    QString cableRoute() const;
    QString selectedNodeText() const { return QString::fromStdString(selectedNode_.value_or("")); }
    QString movingText() const { return QString::fromStdString(moving_.value_or("")); }
    QString pickedText() const;
    QString noticeText() const { return QString::fromStdString(notice_); }
    QString failureText() const { return QString::fromStdString(failure_); }
    void setFailureText(const QString& text) { failure_ = text.toStdString(); emitChanged(); }
    bool auditioned() const noexcept { return auditioned_; }
    bool english() const;
    // The zoom the controls start from: the running flight's end, else the camera's.
    double zoomTarget() const noexcept { return flight_ ? flight_->end.zoom : camera_.zoom; }
    QString zoomReadout() const;
    frame::HistoryFeedback3* historyFeedback() { return &feedback_; }
    frame::EditSource3* edits() { return &edits_; }
    QObject* studioObject() const;
    void setStudioObject(QObject* studio);
    QObject* deskObject() const;
    void setDeskObject(QObject* desk);

signals:
    void studioChanged();
    void deskChanged();
    void changed();

private:
    void start();
    void record(GuitarRig next);
    void emitChanged();
    std::optional<Pedal> pedal(const std::string& key) const;
    void editPedal(const std::string& key, const std::function<void(Pedal&)>& change);
    void relayout(const GuitarRig& before);
    frame::BlueprintPoint3 centreWorld() const;
    std::string bookmarkSetting() const;

    QPointer<stage::Studio> studio_;
    QPointer<desk::Desk3> desk_;
    platform::Defaults* settings_ = nullptr;
    std::optional<RigSession3> session_;
    frame::HistoryFeedback3 feedback_;
    BlueprintEdits3 edits_{*this};
    frame::BlueprintViewport3 camera_;
    std::optional<frame::BlueprintFlight3> flight_;
    frame::BlueprintLayout3 positions_;
    frame::BlueprintSize3 viewport_;
    bool manualView_ = false;
    std::optional<std::string> focusedNode_;
    std::optional<std::string> selectedNode_;
    std::optional<Jack> picked_;
    std::optional<QPointF> lineEnd_;
    std::optional<Cable> edge_;
    std::string notice_;
    std::optional<std::string> moving_;
    QPointF shift_;
    std::optional<frame::BlueprintPoint3> panStart_;
    std::optional<frame::BlueprintViewport3> zoomStart_;
    std::string failure_;
    bool auditioned_ = false;
    bool completed_ = false;
    bool left_ = false;
    bool deferRefit_ = true;
    std::optional<bool> reduced_;
    int revision_ = 0;
    std::vector<std::string> shownIds_;
    QMetaObject::Connection reducedConnection_;
};

}  // namespace quillmar::rigs
