/*
 * Turns a session's patch graph, the offered size, the skin and pointer gestures into lists of
 * cards, sockets and strokes for the view to show. Session signals lead either to rebuild, which
 * lays the board out again, or to refreshCards, which only refills the lists from the current
 * layout. Gestures set the armed pin, the drag or the hover here, while selection and patch edits
 * are sent to the session and return as its signals. Cards and sockets are addressed by index, so
 * the handlers turn an index into a pin, group or bus id before they edit.
 */
#include "canvas/LoopCanvasModel3.h"

#include <QColor>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "audiokit/AudioTexts3.h"
#include "core/Text.h"
#include "frame/StudioLanguage.h"

namespace quillmar::canvas {

using routing::LoopBus3;
using routing::LoopCable3;
using routing::LoopGraph3;
using routing::LoopPatch3;
using routing::LoopSession3;
using routing::LoopSource3;
using Kind = routing::LoopSource3::Kind;

namespace {

QColor color(std::uint32_t packed) { return QColor(QRgb(packed)); }
QString q(const std::string& s) { return QString::fromStdString(s); }
// Whether bus `i` sounds: its level is there, finite and above the meter's floor.
bool sounds(const std::vector<float>& levels, std::size_t i) {
    return i < levels.size() && std::isfinite(levels[i]) && levels[i] > 0.001f;
}
// These kinds stand for one channel of a device; cards of the other kinds say Stereo or Mono, and
// their sockets carry L or R.
bool channelKind(const LoopSource3& s) { return s.kind == Kind::input || s.kind == Kind::interface; }
// Stands in for the graph while there is no session, so layout and card code can run without a
// null branch.
const LoopGraph3 emptyGraph{};

}  // namespace

LoopCanvasModel3::LoopCanvasModel3(QObject* parent)
    : QObject(parent), layout_(Size{}, {}, emptyGraph) {
    // A language switch changes words but no socket positions, so the cards are refreshed and the
    // layout stays.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, [this] { refreshCards(); });
    rebuild();
}

QObject* LoopCanvasModel3::sessionObject() const { return session_.data(); }
void LoopCanvasModel3::setSessionObject(QObject* session) { setSession(qobject_cast<LoopSession3*>(session)); }

void LoopCanvasModel3::setSession(LoopSession3* session) {
    if (session == session_) return;
    // Links to the former session must go first, or its later signals would rebuild this model
    // from the new session's data.
    for (const auto& link : links_) disconnect(link);
    links_.clear();
    session_ = session;
    if (session) {
        // These signals can change the graph, the sources or the names and outputs shown, so each
        // one goes through a full rebuild.
        for (auto signal : {&LoopSession3::editsChanged, &LoopSession3::inputsChanged, &LoopSession3::outputsChanged,
                            &LoopSession3::monitorOutputsChanged, &LoopSession3::phaseChanged,
                            &LoopSession3::ownsWorkspaceChanged, &LoopSession3::appsChanged})
            links_.push_back(connect(session, signal, this, &LoopCanvasModel3::rebuild));
        // Selection moves no socket, so a refresh is enough here.
        links_.push_back(connect(session, &LoopSession3::selectedChanged, this, [this] {
            refreshCards();
            emit selectedCableChanged();
        }));
        links_.push_back(connect(session, &LoopSession3::levelsChanged, this, &LoopCanvasModel3::levelsMoved));
        links_.push_back(connect(session, &LoopSession3::readyToEditChanged, this, [this] {
            const bool now = ready();
            // Only a real flip of readiness drops the armed pin; a repeated signal with the same
            // value leaves a half-made connection alone.
            if (now != lastReady_) setArmed(std::nullopt);
            lastReady_ = now;
            refreshCards();
        }));
        // Seeded from the new session, so that its first readiness signal is compared with its own
        // state and not with the former session's.
        lastReady_ = session->readyToEdit();
    }
    // A new session is a fresh start, not a change of pins.
    armed_.reset();
    drag_.reset();
    hover_ = {};
    // rebuild compares with layout_, so the former session's pins are replaced by an empty board
    // before it runs.
    layout_ = LoopLayout3(offered_, {}, emptyGraph);
    rebuild();
    emit sessionChanged();
    emit selectedCableChanged();
}

void LoopCanvasModel3::setStandalone(bool on) {
    if (on == standalone_) return;
    standalone_ = on;
    // hover() does nothing outside standalone mode, so a hover left over from it would never be
    // cleared by moving the pointer.
    if (!on) applyHover(hover_.clear());
    refreshCards();
    emit standaloneChanged();
}

QString LoopCanvasModel3::skinName() const { return q(std::string(frame::rawValue(skin_))); }
void LoopCanvasModel3::setSkinName(const QString& raw) {
    // A name that does not parse leaves the current skin in place.
    if (const auto skin = frame::parseSkin(raw.toStdString())) setSkin(*skin);
}
void LoopCanvasModel3::setSkin(frame::StudioSkin skin) {
    if (skin == skin_) return;
    skin_ = skin;
    refreshCards();
    emit skinChanged();
}

// Width and height arrive separately and each keeps the other half, so resizing both runs rebuild
// twice.
void LoopCanvasModel3::setViewWidth(double w) { setOffered({w, offered_.height}); }
void LoopCanvasModel3::setViewHeight(double h) { setOffered({offered_.width, h}); }
void LoopCanvasModel3::setOffered(Size size) {
    if (size == offered_) return;
    offered_ = size;
    rebuild();
    emit offeredChanged();
}

// Points into the session's own edits rather than at a copy, and is null without a session.
const LoopGraph3* LoopCanvasModel3::graph() const { return session_ ? &session_->edits().patch.graph : nullptr; }
bool LoopCanvasModel3::ready() const { return session_ && session_->readyToEdit(); }

// Wider than ready(): a running session also counts as long as it owns the workspace and is not
// closing. It gates the gain controls, while changes to the cabling ask for ready().
bool LoopCanvasModel3::editsOpen() const {
    return session_ && session_->ownsWorkspace() && !session_->closing() &&
           (session_->phase() == LoopSession3::Phase::running || session_->readyToEdit());
}

std::string LoopCanvasModel3::text(const char* zh, const char* en) const {
    return frame::StudioLanguage::shared().english() ? en : zh;
}

void LoopCanvasModel3::rebuild() {
    const auto& g = graph() ? *graph() : emptyGraph;
    static const std::vector<LoopSource3> none;
    // The new layout is built beside the old one so the two can be compared before the old one is
    // replaced.
    LoopLayout3 next(offered_, session_ ? session_->edits().patch.sources : none, g);
    const bool pinsChanged = next.left != layout_.left || next.right != layout_.right;
    const bool sized = next.size != layout_.size || next.width != layout_.width || next.middle != layout_.middle;
    // Both layout_ and pins_ must be current before the setters below run, because those call
    // refreshCards, which reads them together.
    layout_ = std::move(next);
    // Left pins come first, then right ones: with three left pins the first right pin has index 3.
    // These positions are the socket indices that press, tap and portCables take.
    pins_ = layout_.left;
    pins_.insert(pins_.end(), layout_.right.begin(), layout_.right.end());
    if (pinsChanged) {
        // The armed pin and the hover may name something that has gone or moved, so both are
        // dropped.
        setArmed(std::nullopt);
        if (standalone_) applyHover(hover_.clear());
    }
    // A drag outlives a change of pins as long as its own pin still has a socket.
    if (drag_ && !layout_.socket(drag_->pin)) setDrag(std::nullopt);
    if (sized || pinsChanged) emit layoutChanged();
    // Needed even when the layout came out the same, since names, mutes, gains and outputs can
    // change without moving a socket.
    refreshCards();
}

int LoopCanvasModel3::indexOf(const LoopPin3& pin) const {
    const auto at = std::find(pins_.begin(), pins_.end(), pin);
    return at == pins_.end() ? -1 : static_cast<int>(at - pins_.begin());
}

// Hides a drag that escape() has cancelled while the button is still down. drag_ itself stays
// until the release, so use this for drawing and drop targets.
std::optional<LoopDrag3> LoopCanvasModel3::liveDrag() const {
    if (!ready() || cancelDrag_) return std::nullopt;
    return drag_;
}

// The session may hold the id of a cable that is not in the graph; the result is then empty and no
// trace is drawn.
std::optional<LoopCable3> LoopCanvasModel3::selectedCable() const {
    if (!session_ || !session_->selected()) return std::nullopt;
    for (const auto& c : session_->edits().patch.graph.cables)
        if (c.id == *session_->selected()) return c;
    return std::nullopt;
}

std::vector<LoopStroke3> LoopCanvasModel3::strokes() const {
    if (!session_) return {};
    LoopBoardState3 state{skin_, standalone_, session_->selected(), hover_, liveDrag()};
    return canvas::strokes(layout_, session_->edits().patch.graph, state);
}

std::optional<Cubic> LoopCanvasModel3::traceCurve() const {
    const auto cable = selectedCable();
    return cable ? layout_.path(*cable) : std::nullopt;
}

// A pin is a source or a bus, so busValue() is read only once sourceValue() came back null. A bus
// that is not in the graph gets the generic name.
std::string LoopCanvasModel3::title(const LoopPin3& pin) const {
    if (const auto* s = pin.sourceValue()) return session_ ? session_->label(*s) : std::string();
    if (const auto* g = graph())
        for (const auto& b : g->buses)
            if (b.id == *pin.busValue()) return audiokit::displayName(b, frame::StudioLanguage::shared().english());
    return text("总线", "Bus");
}

QString LoopCanvasModel3::title(int pin) const {
    if (pin < 0 || pin >= static_cast<int>(pins_.size())) return {};
    return q(title(pins_[static_cast<std::size_t>(pin)]));
}

QString LoopCanvasModel3::hint() const {
    // The hint is for an empty board that can be edited: one cable, a live drag or a session that
    // is not ready hides it. graph() is non-null here because session_ was checked first.
    if (!session_ || !graph()->cables.empty() || liveDrag() || !ready()) return {};
    return q(armed_ ? text("选择另一端", "Choose the other end")
                    : text("拖动连线，或依次点按两端", "Drag a cable or tap both ports"));
}

// Keeps graph order, which tap() relies on when it selects the first cable of a socket.
std::vector<LoopCable3> LoopCanvasModel3::attached(const LoopPin3& pin) const {
    std::vector<LoopCable3> out;
    if (const auto* g = graph())
        for (const auto& c : g->cables)
            if (LoopPin3::source(c.source) == pin || LoopPin3::bus(c.bus) == pin) out.push_back(c);
    return out;
}

std::optional<devices::AudioPort3> LoopCanvasModel3::devicePort(const LoopSource3& s) const {
    if (!session_ || !channelKind(s)) return std::nullopt;
    // An input source is a channel of the graph's one device, while an interface source carries
    // its own device id.
    const std::string id = s.kind == Kind::input ? session_->edits().patch.graph.device : s.id;
    for (const auto& port : session_->inputs())
        if (port.id == id) return port;
    // No match means the device is not among the current inputs, and the card then reads as
    // offline.
    return std::nullopt;
}

// Refills all three lists from scratch from the current state, so no entry has to be patched in
// place. It does not touch the layout, which must already match the graph.
void LoopCanvasModel3::refreshCards() {
    const bool english = frame::StudioLanguage::shared().english();
    const auto& style = frame::style(skin_);
    const QColor mutedInk = [&] {
        // Light skins use the muted ink at full strength, the others at 0.76.
        QColor c = color(style.muted);
        c.setAlphaF(frame::isLight(skin_) ? 1 : 0.76);
        return c;
    }();
    const auto& g = graph() ? *graph() : emptyGraph;
    const auto selected = session_ ? session_->selected() : std::nullopt;
    const bool open = editsOpen();
    const bool isReady = ready();
    const auto live = liveDrag();
    // The pin the dragged end would connect to if released now; its socket is shown hot like the
    // one the drag started from.
    const auto dropTarget = live ? layout_.target(live->pin, live->point) : std::nullopt;
    const auto chosen = selectedCable();

    sourceCards_.clear();
    for (std::size_t gi = 0; gi < layout_.groups.size(); ++gi) {
        const auto& group = layout_.groups[gi];
        // Skipped groups make card and group numbers differ: if group 0 is empty, cards 0 and 1
        // hold groups 1 and 2. Each card therefore stores its group number, which groupOf reads
        // back.
        if (group.empty()) continue;
        const auto& s = group.front();
        const auto p = layout_.socket(LoopPin3::source(s));
        if (!p) continue;
        const auto d = devicePort(s);
        const std::string label = session_ ? session_->label(s) : std::string();
        // A card holding both sides is named without one; its sockets say L and R.
        std::string title = session_ && !channelKind(s) && group.size() == 2 ? session_->sourceTitle(s) : label;
        const auto c = s.index;
        // In standalone mode the device's own name for the channel replaces the label, provided
        // the index is within its list and the name is not empty.
        if (standalone_ && d && c >= 0 && static_cast<std::size_t>(c) < d->labels.size() &&
            !d->labels[static_cast<std::size_t>(c)].empty())
            title = d->labels[static_cast<std::size_t>(c)];
        std::string subtitle;
        std::string glyph;
        if (channelKind(s)) {
            subtitle = d ? d->name : text("设备离线", "Device offline");
            // The channel number is added when the device's name has displaced the label. Index 0
            // reads as IN 1.
            if (standalone_ && label != title) subtitle += " · IN " + std::to_string(c + 1);
            glyph = text::contains(title, "guitar") || title.find("吉他") != std::string::npos ? "guitars.fill"
                                                                                               : "mic.fill";
        } else {
            subtitle = group.size() == 2 ? text("立体声", "Stereo") : text("单声道", "Mono");
            glyph = s.kind == Kind::application ? "music.note" : "speaker.wave.2.fill";
        }
        std::vector<LoopCable3> own;
        for (const auto& cable : g.cables)
            if (cable.source == s) own.push_back(cable);
        const auto trim = g.mix(s);
        const bool highlighted =
            std::any_of(own.begin(), own.end(), [&](const auto& x) { return selected == x.id; });
        // The hovered card is compared by its cardKey, not by the source itself. Hovering a cable
        // from this source also marks the card.
        const bool over = standalone_ && ((hover_.card && *hover_.card == LoopPin3::source(cardKey(s))) ||
                                          std::any_of(own.begin(), own.end(),
                                                      [&](const auto& x) { return hover_.cable == x.id; }));
        QVariantList cables;
        for (const auto& x : own)
            cables.push_back(QVariantMap{{"id", q(x.id.text())},
                                         {"text", q((session_ ? session_->cableSource(x) : std::string()) + " → " +
                                                    this->title(LoopPin3::bus(x.bus)))}});
        QVariantList sends;
        // One entry per bus, with one side per source in the group. The bus and side numbers
        // stored here are the ones send() takes back.
        if (standalone_)
            for (std::size_t bi = 0; bi < g.buses.size(); ++bi) {
                const auto& b = g.buses[bi];
                QVariantList sides;
                for (std::size_t si = 0; si < group.size(); ++si) {
                    const auto& x = group[si];
                    const bool connected = std::any_of(g.cables.begin(), g.cables.end(),
                                                       [&](const auto& k) { return k.bus == b.id && k.source == x; });
                    sides.push_back(QVariantMap{
                        {"side", int(si)},
                        {"title", group.size() == 1 ? q(audiokit::displayName(b, english))
                                                    : q(x.index == 0 ? text("左声道", "Left") : text("右声道", "Right"))},
                        {"checked", connected}});
                }
                sends.push_back(QVariantMap{{"bus", int(bi)}, {"title", q(audiokit::displayName(b, english))},
                                            {"sides", sides}});
            }
        // The card's x lies half of layout_.width left of its socket: a socket at 230 with width
        // 200 gives 130. Bus cards mirror this to the right. A card with two sides sits 18 below
        // its first side's socket. Gain also needs a cable, so an unconnected source has its fader
        // disabled even while edits are open.
        sourceCards_.push_back(QVariantMap{
            {"index", int(sourceCards_.size())},
            {"group", int(gi)},
            {"x", p->x - layout_.width * 0.5},
            {"y", group.size() > 1 ? p->y + 18 : p->y},
            {"title", q(title)},
            {"subtitle", q(subtitle)},
            {"glyph", q(glyph)},
            {"app", s.kind == Kind::application ? q(s.id) : QString()},
            {"color", color(wire(skin_, standalone_, s, layout_))},
            {"highlighted", highlighted},
            {"over", over},
            {"gain", trim.gainDB},
            {"muted", trim.muted},
            {"readout", readout(trim.gainDB)},
            {"gainEnabled", open && !own.empty()},
            {"leading", standalone_ ? 16 : 15},
            {"trailing", standalone_ && channelKind(s) ? 24 : 38},
            {"hasDevice", d.has_value()},
            {"ready", isReady},
            {"sends", sends},
            {"cables", cables},
        });
    }

    busCards_.clear();
    const auto outputs = session_ ? session_->monitorOutputs() : std::vector<devices::AudioPort3>{};
    const auto& levels = this->levels();
    sounding_.clear();
    // Filled for all buses before any card is made, since the loop below may skip a bus. That
    // keeps sounding_ indexed by bus, as levelsMoved expects.
    for (std::size_t i = 0; i < g.buses.size(); ++i) sounding_.push_back(sounds(levels, i));
    for (std::size_t i = 0; i < g.buses.size(); ++i) {
        const auto& b = g.buses[i];
        const auto p = layout_.socket(LoopPin3::bus(b.id));
        if (!p) continue;
        bool highlighted = false, over = false;
        for (const auto& cable : g.cables) {
            if (cable.bus != b.id) continue;
            highlighted = highlighted || selected == cable.id;
            over = over || (standalone_ && hover_.cable == cable.id);
        }
        over = over || (standalone_ && hover_.card == LoopPin3::bus(b.id));
        const bool hasLevel = sounding_[i];
        const std::string name = audiokit::displayName(b, english);
        QVariantList outs;
        // The graph has a single output id shared by its buses, so an entry is checked when this
        // bus monitors and the entry is that output.
        for (const auto& o : outputs)
            outs.push_back(QVariantMap{{"id", q(o.id)}, {"name", q(o.name)},
                                       {"checked", b.monitor && o.id == g.output}});
        QVariantMap monitor;
        const auto shared = std::find_if(outputs.begin(), outputs.end(), [&](const auto& o) { return o.id == g.output; });
        // The monitor control has three shapes: a switch when standalone and the shared output is
        // present, a menu when standalone and it is absent, and the embedded form otherwise.
        if (standalone_) {
            if (shared != outputs.end()) {
                monitor = {{"kind", "switch"}, {"title", q(text("监听", "Monitor"))}, {"on", b.monitor},
                           {"output", q(shared->id)},
                           {"help", q(text("共享监听输出", "Shared monitor output") + " · " + shared->name)},
                           {"accessible", q(name + " · " + text("监听", "Monitor") + " · " + shared->name)}};
            } else {
                monitor = {{"kind", "menu"},
                           {"label", q(b.monitor ? text("离线", "Offline") : text("监听", "Monitor"))},
                           {"color", b.monitor ? QVariant(color(style.accent)) : QVariant(mutedInk)},
                           {"turnOff", b.monitor},
                           {"none", outputs.empty()},
                           {"help", q(text("选择共享监听输出", "Choose a shared monitor output"))}};
            }
        } else {
            std::optional<std::string> current;
            for (const auto& o : session_->outputs())
                if (o.id == g.output) {
                    current = o.name;
                    break;
                }
            // A bus that monitors through an output missing from the list reads as offline instead
            // of showing a stale name.
            const std::string currentName = current ? *current : text("离线", "Offline");
            // Tells the view that other buses monitor too, and so use the same output.
            const bool others = std::any_of(g.buses.begin(), g.buses.end(),
                                            [&](const auto& x) { return x.id != b.id && x.monitor; });
            monitor = {{"kind", "embedded"},
                       {"label", q(b.monitor ? currentName : text("不监听", "Monitor off"))},
                       {"color", b.monitor ? QVariant(color(frame::track(skin_, 2))) : QVariant(mutedInk)},
                       {"shared", others},
                       {"help", q(b.monitor ? currentName : text("选择监听输出", "Choose a monitor output"))}};
        }
        monitor.insert("outputs", outs);
        // Here index is the bus's place in the graph, not in busCards_, because editBus, removeBus
        // and setMonitor look it up there. A single remaining bus is not removable.
        busCards_.push_back(QVariantMap{
            {"index", int(i)},
            {"x", p->x + layout_.width * 0.5},
            {"y", p->y},
            {"name", q(name)},
            {"color", color(frame::track(skin_, 2))},
            {"playing", session_->phase() == LoopSession3::Phase::running && !b.muted},
            {"hasLevel", hasLevel},
            {"highlighted", highlighted},
            {"over", over},
            {"removable", g.buses.size() >= 2},
            {"ready", isReady},
            {"gain", b.gainDB},
            {"muted", b.muted},
            {"readout", readout(b.gainDB)},
            {"gainEnabled", open},
            {"record", b.record},
            {"monitor", monitor},
        });
    }

    sockets_.clear();
    for (std::size_t i = 0; i < pins_.size(); ++i) {
        const auto& pin = pins_[i];
        const auto p = layout_.socket(pin);
        if (!p) {
            // A pin without a socket still gets an entry, so that sockets_ and pins_ keep the same
            // indices.
            sockets_.push_back(QVariantMap{{"index", int(i)}, {"visible", false}});
            continue;
        }
        const auto cables = attached(pin);
        // While a drag is live its pin is the hot one and the armed pin is ignored; the drop
        // target is hot as well.
        const bool hot = (live ? live->pin == pin : armed_ == pin) || dropTarget == pin;
        const bool selectedEnd =
            chosen && (LoopPin3::source(chosen->source) == pin || LoopPin3::bus(chosen->bus) == pin);
        bool emphasised = false;
        if (standalone_) {
            if (const auto* s = pin.sourceValue(); s && hover_.port == *s) emphasised = true;
            for (const auto& c : cables) emphasised = emphasised || hover_.cable == c.id;
        }
        std::string letter;
        // Only sources that are not device channels get a side letter: index 0 is L, any other is
        // R.
        if (const auto* s = pin.sourceValue(); s && !channelKind(*s)) letter = s->index == 0 ? "L" : "R";
        const std::uint32_t tint = pin.isBus() ? frame::track(skin_, 2) : wire(skin_, standalone_, *pin.sourceValue(), layout_);
        sockets_.push_back(QVariantMap{
            {"index", int(i)},
            {"visible", true},
            {"x", p->x},
            {"y", p->y},
            {"bus", pin.isBus()},
            {"color", color(tint)},
            {"filled", !cables.empty() || hot},
            {"hot", hot},
            {"scale", hot || selectedEnd || emphasised ? 1.17 : 1.0},
            {"letter", q(letter)},
            {"title", q(title(pin))},
            {"value", q(hot ? text("已选择", "Selected")
                            : !cables.empty() ? text("已连接", "Connected") : text("未连接", "Disconnected"))},
        });
    }
    // Cards and strokes depend on the same state, so both are announced together. strokesChanged
    // is what makes LoopCables3 repaint after a hover, drag, mute or selection.
    ++revision_;
    emit cardsChanged();
    emit strokesChanged();
}

// Rebuilds the cards only when some bus starts or stops sounding. A move from 0.2 to 0.5 just
// emits levelsChanged, while a fall from 0.2 to 0 crosses the 0.001 floor and refreshes the cards
// too.
void LoopCanvasModel3::levelsMoved() {
    const auto& levels = this->levels();
    bool flipped = false;
    for (std::size_t i = 0; i < sounding_.size() && !flipped; ++i) flipped = sounds(levels, i) != sounding_[i];
    // refreshCards also rewrites sounding_, so the next call compares with the new state.
    if (flipped) refreshCards();
    emit levelsChanged();
}

void LoopCanvasModel3::setArmed(std::optional<LoopPin3> pin) {
    // Callers can clear the armed pin freely: when nothing changes there is no signal and no
    // refresh.
    if (pin == armed_) return;
    armed_ = std::move(pin);
    if (armed_ && standalone_) emit focusWanted();
    emit armedChanged();
    refreshCards();
}

void LoopCanvasModel3::setDrag(std::optional<LoopDrag3> drag) {
    if (drag == drag_) return;
    // Must be worked out before drag_ is overwritten; focus is asked for at the start of a drag,
    // not on each move.
    const bool began = !drag_ && drag;
    drag_ = std::move(drag);
    if (began && standalone_) emit focusWanted();
    // The cancel mark lasts until the drag ends, so further moves of a cancelled drag do not bring
    // it back.
    if (!drag_) cancelDrag_ = false;
    emit dragChanged();
    refreshCards();
}

void LoopCanvasModel3::setSelected(std::optional<Uuid> id) {
    if (!session_) return;
    // Nothing is stored here. The session owns the selection, and its selectedChanged signal
    // brings the refresh.
    session_->select(std::move(id));
}

void LoopCanvasModel3::applyHover(unsigned change) {
    // Pointer moves that stay on the same thing report no change and so cost no rebuild of the
    // cards.
    if (change == LoopHover3::none) return;
    emit hoverChanged();
    refreshCards();
}

void LoopCanvasModel3::hover(double x, double y) {
    if (!standalone_ || !session_) return;
    applyHover(hover_.hover({x, y}, layout_, session_->edits().patch.graph.cables, session_->selected()));
}

void LoopCanvasModel3::clearHover() { applyHover(hover_.clear()); }

void LoopCanvasModel3::click(double x, double y) {
    if (!session_) return;
    setArmed(std::nullopt);
    // The hit result is passed on as it is, so a click that finds no cable clears the selection.
    setSelected(layout_.hit({x, y}, session_->edits().patch.graph.cables, session_->selected()));
    if (standalone_ && session_->selected()) emit focusWanted();
}

// Returns false when nothing was armed, dragged or selected, so the caller can tell that the key
// had no use here.
bool LoopCanvasModel3::escape() {
    if (!standalone_ || !session_) return false;
    if (!armed_ && !drag_ && !session_->selected()) return false;
    if (drag_ && !cancelDrag_) {
        // The drag is only marked, not removed, because the button is still down; release() reads
        // the mark and then makes no connection.
        cancelDrag_ = true;
        emit dragChanged();
    }
    setArmed(std::nullopt);
    setSelected(std::nullopt);
    // The two setters above may find nothing to change, yet a drag just cancelled still has to
    // vanish from the strokes and sockets.
    refreshCards();
    return true;
}

void LoopCanvasModel3::press(int pin, double x, double y) {
    // An index outside the pins becomes -1, which turns the following move and release into
    // no-ops.
    pressPin_ = pin >= 0 && pin < static_cast<int>(pins_.size()) ? pin : -1;
    pressAt_ = {x, y};
}

void LoopCanvasModel3::move(double x, double y) {
    if (pressPin_ < 0 || !std::isfinite(x) || !std::isfinite(y)) return;
    // The pointer must travel more than 4 from the press before a drag starts. Going 3 across and
    // 2 down is about 3.6 and still a tap; 3 and 3 is about 4.2 and drags.
    if (ready() && std::hypot(x - pressAt_.x, y - pressAt_.y) > 4)
        setDrag(LoopDrag3{pins_[static_cast<std::size_t>(pressPin_)], {x, y}});
}

void LoopCanvasModel3::release(double x, double y) {
    if (pressPin_ < 0) return;
    const LoopPin3 pin = pins_[static_cast<std::size_t>(pressPin_)];
    const int index = pressPin_;
    pressPin_ = -1;
    // Read before setDrag below, which resets the mark as it ends the drag.
    const bool cancelled = cancelDrag_;
    const bool finite = std::isfinite(x) && std::isfinite(y);
    // A release at a point that is not finite counts as moved, so it cannot pass for a tap, and
    // the check further down then drops it.
    const bool moved = !finite || std::hypot(x - pressAt_.x, y - pressAt_.y) > 4;
    setDrag(std::nullopt);
    if (cancelled) return;
    if (!moved) {
        tap(index);
        return;
    }
    // This comes after the tap branch because a tap still does something when the session is not
    // ready: it selects a cable.
    if (!ready() || !finite) return;
    setArmed(std::nullopt);
    const auto target = layout_.target(pin, {x, y});
    if (!target) return;
    // pair() puts the source first and the bus second, so a cable may be dragged from either end.
    if (const auto ends = pin.pair(*target)) session_->patch(ends->first, ends->second);
}

void LoopCanvasModel3::cancelGesture() {
    // Forgetting the press as well makes a release that still arrives do nothing.
    pressPin_ = -1;
    setDrag(std::nullopt);
}

// Connects in two taps. With nothing armed, the first tap arms its pin; a second tap on a pin that
// pairs with it makes the connection. Tapping the armed pin again disarms it, and a pin that does
// not pair becomes the armed one instead. When the session is not ready, a tap selects the
// socket's first cable, if it has one.
void LoopCanvasModel3::tap(int index) {
    if (!session_ || index < 0 || index >= static_cast<int>(pins_.size())) return;
    const LoopPin3 pin = pins_[static_cast<std::size_t>(index)];
    const auto cables = attached(pin);
    if (ready()) {
        if (armed_) {
            if (const auto ends = armed_->pair(pin)) {
                // ends was taken from armed_ beforehand, as it is empty from here on. Disarming
                // first also means the refresh that follows the patch shows no armed socket.
                setArmed(std::nullopt);
                session_->patch(ends->first, ends->second);
                return;
            }
        }
        setSelected(std::nullopt);
        setArmed(armed_ == pin ? std::nullopt : std::optional<LoopPin3>(pin));
        return;
    }
    if (!cables.empty()) setSelected(cables.front().id);
}

// Lists a socket's cables in graph order. The id text is the form that choose() parses back.
QVariantList LoopCanvasModel3::portCables(int index) const {
    QVariantList out;
    if (!session_ || index < 0 || index >= static_cast<int>(pins_.size())) return out;
    for (const auto& c : attached(pins_[static_cast<std::size_t>(index)]))
        out.push_back(QVariantMap{{"id", q(c.id.text())},
                                  {"text", q(session_->cableSource(c) + " → " + title(LoopPin3::bus(c.bus)))}});
    return out;
}

void LoopCanvasModel3::choose(const QString& cable) {
    const auto id = Uuid::parse(cable.toStdString());
    // Text that is not a valid id changes nothing, and the armed pin is kept.
    if (!id) return;
    setArmed(std::nullopt);
    setSelected(id);
}

namespace {
// Finds the layout group behind a source card through the group number stored on it. Gives null
// for a card or group out of range and for an empty group, so callers may use front(). The pointer
// leads into layout_, which rebuild replaces, so it must not be used after an edit.
const std::vector<LoopSource3>* groupOf(const QVariantList& cards, const LoopLayout3& layout, int card) {
    if (card < 0 || card >= cards.size()) return nullptr;
    const int g = cards[card].toMap().value("group").toInt();
    if (g < 0 || g >= static_cast<int>(layout.groups.size()) || layout.groups[static_cast<std::size_t>(g)].empty())
        return nullptr;
    return &layout.groups[static_cast<std::size_t>(g)];
}
}  // namespace

void LoopCanvasModel3::toggleSourceMute(int card) {
    const auto* g = groupOf(sourceCards_, layout_, card);
    if (!g || !session_) return;
    // A card's trim is that of its first source, the same one refreshCards reads for the gain and
    // mute it shows.
    session_->editSource(g->front(), [](routing::LoopSourceMix3& mix) { mix.muted = !mix.muted; });
}

void LoopCanvasModel3::setSourceGain(int card, double db) {
    const auto* g = groupOf(sourceCards_, layout_, card);
    // A gain that is not finite is dropped here, before it can reach the patch.
    if (!g || !session_ || !std::isfinite(db)) return;
    session_->editSource(g->front(), [db](routing::LoopSourceMix3& mix) { mix.gainDB = db; });
}

void LoopCanvasModel3::removeSource(int card) {
    const auto* g = groupOf(sourceCards_, layout_, card);
    if (!g || !ready()) return;
    // Copied because the edit can signal a change, and the rebuild that follows replaces the
    // layout g points into.
    const auto sources = *g;
    session_->edit([&](LoopPatch3& patch) {
        // Removes all sides of the card within one edit.
        for (const auto& s : sources) patch.remove(s);
    });
}

void LoopCanvasModel3::send(int card, int side, int bus) {
    const auto* g = groupOf(sourceCards_, layout_, card);
    if (!g || !ready() || side < 0 || side >= static_cast<int>(g->size())) return;
    const auto& buses = session_->edits().patch.graph.buses;
    if (bus < 0 || bus >= static_cast<int>(buses.size())) return;
    // Source and bus id are copied out before the patch, which can change both the layout and the
    // bus list they come from.
    const LoopSource3 source = (*g)[static_cast<std::size_t>(side)];
    const Uuid id = buses[static_cast<std::size_t>(bus)].id;
    setArmed(std::nullopt);
    session_->patch(source, id);
}

void LoopCanvasModel3::inputChannels(int card) {
    const auto* g = groupOf(sourceCards_, layout_, card);
    if (!g || !ready()) return;
    // Empty for sources that are not device channels and for a device that is offline; the channel
    // view then stays closed.
    const auto d = devicePort(g->front());
    if (!d) return;
    // Cleared first, so a source without cables does not inherit the bus of an earlier call.
    // Otherwise the first cable in graph order decides.
    channelBus_.reset();
    for (const auto& c : session_->edits().patch.graph.cables)
        if (c.source == g->front()) {
            channelBus_ = c.bus;
            break;
        }
    channelDevice_ = d;
    emit channelChanged();
}

void LoopCanvasModel3::closeChannels() {
    // Closing twice emits nothing the second time.
    if (!channelDevice_) return;
    channelDevice_.reset();
    emit channelChanged();
}

// Turns the index into an id before the edit and finds the bus by that id inside it, so the change
// does not depend on the bus's position in the patch. It does not ask for ready(): mute and gain
// go through while running, and toggleRecord adds that check itself.
void LoopCanvasModel3::editBus(int bus, const std::function<void(LoopBus3&)>& change) {
    if (!session_) return;
    const auto& buses = session_->edits().patch.graph.buses;
    if (bus < 0 || bus >= static_cast<int>(buses.size())) return;
    const Uuid id = buses[static_cast<std::size_t>(bus)].id;
    session_->edit([&](LoopPatch3& patch) {
        for (auto& b : patch.graph.buses)
            if (b.id == id) {
                change(b);
                return;
            }
    });
}

void LoopCanvasModel3::toggleBusMute(int bus) {
    editBus(bus, [](LoopBus3& b) { b.muted = !b.muted; });
}
void LoopCanvasModel3::setBusGain(int bus, double db) {
    if (std::isfinite(db)) editBus(bus, [db](LoopBus3& b) { b.gainDB = db; });
}
void LoopCanvasModel3::toggleRecord(int bus) {
    if (ready()) editBus(bus, [](LoopBus3& b) { b.record = !b.record; });
}

void LoopCanvasModel3::removeBus(int bus) {
    if (!ready()) return;
    const auto& buses = session_->edits().patch.graph.buses;
    if (bus < 0 || bus >= static_cast<int>(buses.size())) return;
    const Uuid id = buses[static_cast<std::size_t>(bus)].id;
    session_->edit([&](LoopPatch3& patch) {
        auto& g = patch.graph;
        // Checked on the patch being edited, so the last bus stays whatever the card showed.
        if (g.buses.size() < 2) return;
        std::erase_if(g.buses, [&](const auto& b) { return b.id == id; });
        // Must follow the erase: monitored() then sees the remaining buses, and the shared output
        // is cleared if none of them monitors. Removing the only monitoring bus of three thus
        // empties it.
        if (!patch.monitored()) g.output.clear();
        // Cables into the removed bus would otherwise keep an id that no bus has.
        std::erase_if(g.cables, [&](const auto& c) { return c.bus == id; });
    });
}

void LoopCanvasModel3::setMonitor(int bus, const QString& output) {
    if (!session_) return;
    const auto& buses = session_->edits().patch.graph.buses;
    if (bus < 0 || bus >= static_cast<int>(buses.size())) return;
    // An empty output name is passed on as no output, which is how monitoring is turned off.
    session_->setMonitor(buses[static_cast<std::size_t>(bus)].id,
                         output.isEmpty() ? std::nullopt : std::optional<std::string>(output.toStdString()));
}

void LoopCanvasModel3::faderDrag(bool begin) {
    // The end of a drag is passed on even if edits have closed meanwhile, so the session is not
    // left with a begun drag.
    if (session_ && (editsOpen() || !begin)) session_->drag(begin);
}

QVariantList LoopCanvasModel3::meter(int bus, double width) const {
    QVariantList out;
    const auto segments = meterSegments(skin_, width, meterFraction(bus));
    for (const auto& s : segments)
        out.push_back(QVariantMap{{"x", s.x}, {"width", s.width}, {"color", color(s.color)}, {"lit", s.lit}});
    return out;
}

double LoopCanvasModel3::meterFraction(int bus) const {
    // The qualifier is needed: inside the class the plain name finds this method and not the free
    // function. An index with no level gives 0.
    return canvas::meterFraction(levels(), bus);
}

const std::vector<float>& LoopCanvasModel3::levels() const {
    // Static, so the returned reference stays valid when there is no session.
    static const std::vector<float> none;
    return session_ ? session_->levels() : none;
}

QString LoopCanvasModel3::readout(double db) const { return q(text::fixed(db, 1, true) + " dB"); }

QString LoopCanvasModel3::hoveredCableText() const { return hover_.cable ? q(hover_.cable->text()) : QString(); }
QString LoopCanvasModel3::hoveredCardText() const {
    if (!hover_.card) return {};
    // Buses are named by id and sources by title; the prefix tells the two apart.
    return hover_.card->isBus() ? "bus:" + q(hover_.card->busValue()->text()) : "source:" + q(title(*hover_.card));
}
QString LoopCanvasModel3::hoveredPortText() const {
    return hover_.port ? q(session_ ? session_->label(*hover_.port) : std::string()) : QString();
}
QString LoopCanvasModel3::channelDeviceText() const { return channelDevice_ ? q(channelDevice_->id) : QString(); }
QString LoopCanvasModel3::channelBusText() const { return channelBus_ ? q(channelBus_->text()) : QString(); }
QVariantMap LoopCanvasModel3::channelPort() const {
    if (!channelDevice_) return {};
    QStringList labels;
    for (const auto& l : channelDevice_->labels) labels.push_back(q(l));
    return {{"id", q(channelDevice_->id)}, {"name", q(channelDevice_->name)}, {"channels", channelDevice_->channels},
            {"labels", labels}};
}

// Starts on the bus that inputChannels found for the source, or else the graph's first bus; the
// result is empty when there is neither.
QString LoopCanvasModel3::channelStartBus() const {
    if (channelBus_) return q(channelBus_->text());
    const auto* g = graph();
    return g && !g->buses.empty() ? q(g->buses.front().id.text()) : QString();
}

QString LoopCanvasModel3::selectedText() const {
    return session_ && session_->selected() ? q(session_->selected()->text()) : QString();
}

}  // namespace quillmar::canvas
