/*
 * Edits a guitar rig as a graph of nodes and cables, and moves the camera over it. Graph edits
 * copy the session's rig, change the copy and hand it back; emitChanged() then refreshes the
 * layout if the node list differs and tells the views. Node places come from the rig where it
 * stores them, otherwise from the automatic layout, and the camera turns them into pixels. Edits
 * do nothing until start() has created the session. done() applies the session to the desk or the
 * studio, while leave() keeps the view and ends an audition.
 */
#include "rigs/BlueprintEditor3.h"

#include <QPainterPathStroker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Failure.h"
#include "core/Text.h"
#include "desk/Desk3.h"
#include "engine/Mixer.h"
#include "frame/BlueprintTicks3.h"
#include "frame/ReduceMotion3.h"
#include "frame/WindowShell3.h"
#include "platform/defaults/Defaults.h"
#include "rigs/BlueprintBookmark3.h"
#include "stage/Studio.h"

namespace quillmar::rigs {

using frame::BlueprintPoint3;
using frame::BlueprintSize3;
using frame::BlueprintViewport3;

namespace {

bool finite(double a, double b = 0) { return std::isfinite(a) && std::isfinite(b); }

// Half the node width in world units. port() multiplies it by the zoom to put the jacks at the
// node's sides: a pedal at zoom 0.5 has them 47 pixels from its centre.
double halfWidth(std::string_view key) { return key == "in" || key == "out" ? 54 : 94; }

// The mask and the zero padding give exactly six digits, so 0x00FF12 becomes "#00FF12" and keeps
// its leading zeros.
QString hex(std::uint32_t rgb) { return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

// ---- Free helpers ----

std::string BlueprintLabels3::node(std::string_view key) const {
    // The pedal's place in the rig, counted from 1, goes in front of its title, which tells two
    // pedals of the same kind apart. An unknown key gives an empty string.
    if (key == "in") return english ? "Input" : "输入";
    if (key == "out") return english ? "Output" : "输出";
    for (std::size_t i = 0; i < rig.pedals.size(); ++i)
        if (rig.pedals[i].name() == key) return std::to_string(i + 1) + " · " + std::string(title(rig.pedals[i].kind, english));
    return {};
}

// A rig without explicit links is wired as the chain that linear() gives, so callers see one cable
// list in either case.
std::vector<Cable> cables(const GuitarRig& rig) { return rig.links ? *rig.links : rig.linear(); }

// Follows unmuted cables forward from "in" and tells whether "out" is reached. A round may add
// just one node when the list runs against the signal, so there are as many rounds as nodes: the
// pedals plus the two ends.
bool connected(const GuitarRig& rig) {
    const std::vector<Cable> list = cables(rig);
    std::vector<std::string> reached{"in"};
    auto has = [&](const std::string& key) { return std::find(reached.begin(), reached.end(), key) != reached.end(); };
    const std::size_t rounds = rig.pedals.size() + 2;
    for (std::size_t round = 0; round < rounds; ++round)
        for (const Cable& c : list)
            if (!c.mute && has(c.from) && !has(c.to)) reached.push_back(c.to);
    return has("out");
}

QPainterPath cablePath(QPointF from, QPointF to, double zoom) {
    QPainterPath path(from);
    const double x1 = from.x(), y1 = from.y(), x2 = to.x(), y2 = to.y();
    // The handle length follows the horizontal distance within limits: 100 pixels give 54, 20 are
    // raised to 42, and 400 are capped at 150.
    const double h = std::clamp(std::fabs(x2 - x1) * 0.54, 42.0, 150.0);
    // A cable that runs backwards between nodes far apart vertically turns around at each end and
    // crosses on the middle line between them. The limit scales with zoom, so the shape does not
    // switch while zooming. The bend is a quarter of the vertical gap, at most 25: a gap of 80
    // gives 20.
    if (x1 > x2 && std::fabs(y2 - y1) > 130 * zoom) {
        const double ym = (y1 + y2) / 2;
        const double l = std::min(std::fabs(y2 - y1) / 4, 25.0);
        path.cubicTo(QPointF(x1 + l, y1), QPointF(x1 + l, ym), QPointF(x1, ym));
        path.lineTo(x2, ym);
        path.cubicTo(QPointF(x2 - l, ym), QPointF(x2 - l, y2), QPointF(x2, y2));
    } else {
        path.cubicTo(QPointF(x1 + h, y1), QPointF(x2 - h, y2), QPointF(x2, y2));
    }
    return path;
}

std::uint32_t mint(frame::StudioSkin skin) {
    return skin == frame::StudioSkin::classic ? 0x68DDCE : frame::track(skin, 2);
}

std::uint32_t receive(frame::StudioSkin skin) {
    if (skin == frame::StudioSkin::classic) return 0x83B6FF;
    return frame::track(skin, frame::isCandy(skin) ? 1 : 3);
}

// ---- The Edit menu's target ----

BlueprintEdits3::BlueprintEdits3(BlueprintEditor3& editor) : editor_(editor) {
    // The menu's target is built from the editor's current state, so it has to be read again after
    // each change for the undo and redo flags to be right.
    connect(&editor, &BlueprintEditor3::changed, this, &BlueprintEdits3::editTargetChanged);
}

frame::EditTarget3 BlueprintEdits3::editTarget() {
    frame::EditTarget3 target;
    const bool english = editor_.english();
    target.undoTitle = english ? "Undo blueprint edit" : "撤销蓝图编辑";
    target.redoTitle = english ? "Redo blueprint edit" : "重做蓝图编辑";
    target.canUndo = editor_.canUndo();
    target.canRedo = editor_.canRedo();
    // The callback can be kept longer than the editor lives. The guarded pointer turns a late call
    // into a no-op.
    target.step = [guard = QPointer<BlueprintEditor3>(&editor_)](bool forward) {
        if (guard) guard->step(forward);
    };
    return target;
}

// ---- The editor ----

BlueprintEditor3::BlueprintEditor3(QObject* parent) : QObject(parent), settings_(&platform::defaults()) {}

BlueprintEditor3::BlueprintEditor3(stage::Studio& studio, desk::Desk3* desk, platform::Defaults& settings, QObject* parent)
    : QObject(parent), studio_(&studio), desk_(desk), settings_(&settings) {
    start();
}

BlueprintEditor3::~BlueprintEditor3() = default;

// An editor created from QML gets its studio and desk as properties, so the session waits until
// they have been assigned. If the studio comes later still, setStudioObject() starts it.
void BlueprintEditor3::componentComplete() {
    completed_ = true;
    start();
}

void BlueprintEditor3::start() {
    // Runs once per session; reopen() drops the session before calling it again.
    if (session_ || !studio_) return;
    // A project without tracks cannot be opened here; a checked project always holds one.
    if (desk_ && !desk_->session().current().score.parts->empty()) {
        session_.emplace(*desk_);
    } else {
        session_.emplace(*studio_);
    }
    // Set before the first emitChanged(), which would otherwise take the initial node list for a
    // change and refresh the layout.
    shownIds_ = ids();
    // If reduced motion is switched on during a camera flight, the camera jumps to the flight's
    // end at once.
    reducedConnection_ = connect(&frame::ReduceMotion3::shared(), &frame::ReduceMotion3::reducedChanged, this, [this](bool on) {
        if (on && flight_) {
            camera_ = flight_->end;
            flight_.reset();
            emitChanged();
        }
    });
    // The unique connection matters because reopen() runs start() again with the same studio; a
    // second link would emit changed twice.
    connect(studio_, &stage::Studio::enModeChanged, this, &BlueprintEditor3::changed, Qt::UniqueConnection);
    emitChanged();
}

// The editor's own setting, when present, wins over the shared one.
bool BlueprintEditor3::reduced() const { return reduced_ ? *reduced_ : frame::ReduceMotion3::shared().reduced(); }

QObject* BlueprintEditor3::studioObject() const { return studio_.data(); }
void BlueprintEditor3::setStudioObject(QObject* studio) {
    auto* s = qobject_cast<stage::Studio*>(studio);
    // The session was built from the current studio, so a new one is ignored while it exists.
    if (s == studio_ || session_) return;
    studio_ = s;
    emit studioChanged();
    if (completed_) start();
}
QObject* BlueprintEditor3::deskObject() const { return desk_.data(); }
void BlueprintEditor3::setDeskObject(QObject* desk) {
    auto* d = qobject_cast<desk::Desk3*>(desk);
    // Setting the desk does not start anything. Once the component is complete, setting the studio
    // starts the session at once, so a desk that comes after it is ignored.
    if (d == desk_ || session_) return;
    desk_ = d;
    emit deskChanged();
}

bool BlueprintEditor3::english() const { return studio_ && studio_->enMode(); }

void BlueprintEditor3::emitChanged() {
    ++revision_;
    // The canvas follows a change of the node list by refreshing the layout.
    if (session_) {
        std::vector<std::string> now = ids();
        if (now != shownIds_) {
            // Stored before refreshLayout(), which can reach this method again through fitAll()
            // and moveCamera(). The nested call then finds equal lists and does not recurse
            // further.
            shownIds_ = std::move(now);
            refreshLayout();
        }
    }
    emit changed();
}

// Commits a changed copy of the rig. It leaves the selection and an open adjustment alone; callers
// that want them ended call clear() first.
void BlueprintEditor3::record(GuitarRig next) {
    if (!session_) return;
    session_->edit(std::move(next));
    emitChanged();
}

// ---- Geometry ----

std::vector<std::string> BlueprintEditor3::ids() const { return session_ ? frame::nodeKeys(rig()) : std::vector<std::string>{}; }

QStringList BlueprintEditor3::idList() const {
    QStringList out;
    for (const std::string& key : ids()) out.push_back(QString::fromStdString(key));
    return out;
}

// A position stored in the rig wins over the automatic layout, and a key known to neither is
// placed at the origin.
BlueprintPoint3 BlueprintEditor3::world(const std::string& key) const {
    if (session_) {
        if (auto it = rig().positions.find(key); it != rig().positions.end()) return {it->second.x, it->second.y};
    }
    if (auto it = positions_.find(key); it != positions_.end()) return it->second;
    return {};
}

QPointF BlueprintEditor3::screen(const std::string& key) const {
    const BlueprintPoint3 p = world(key);
    QPointF out(camera_.pan.x + camera_.zoom * p.x, camera_.pan.y + camera_.zoom * p.y);
    // A drag in progress is kept in screen pixels and added after the camera transform, so the
    // node follows the pointer at any zoom while the rig stays unchanged.
    if (moving_ && *moving_ == key) out += shift_;
    return out;
}

QPointF BlueprintEditor3::port(const Jack& jack) const {
    const double dx = halfWidth(jack.id) * camera_.zoom;
    return screen(jack.id) + QPointF(jack.send ? dx : -dx, 0);
}

// The inverse of the transform in screen(). With a viewport 800 wide, a pan of 100 and a zoom of
// 2, the centre is at world x (400 - 100) / 2 = 150.
BlueprintPoint3 BlueprintEditor3::centreWorld() const {
    return {(viewport_.width / 2 - camera_.pan.x) / camera_.zoom, (viewport_.height / 2 - camera_.pan.y) / camera_.zoom};
}

// A new move replaces the running flight and starts from wherever the camera is now. When
// animated, camera_ changes in later calls of tick(); otherwise it jumps here.
void BlueprintEditor3::moveCamera(const BlueprintViewport3& target, bool animated) {
    flight_.reset();
    if (animated && !reduced() && !(target == camera_)) {
        flight_ = frame::BlueprintFlight3{camera_, target, frame::mediaTime(), flightSeconds};
    } else {
        camera_ = target;
    }
    emitChanged();
}

void BlueprintEditor3::tick(double time) {
    if (!flight_) return;
    const auto sample = flight_->sample(time);
    camera_ = sample.camera;
    // The last sample is taken over before the flight is dropped, so the camera rests on it.
    if (sample.finished) flight_.reset();
    emitChanged();
}

void BlueprintEditor3::fitAll(BlueprintSize3 size, bool animated) {
    if (!session_ || !size.positive()) return;
    frame::BlueprintLayout3 points = frame::layout(rig(), size);
    // From here the view counts as automatic again, and later resizes fit the whole rig instead of
    // keeping the user's camera.
    manualView_ = false;
    focusedNode_.reset();
    const BlueprintViewport3 target = frame::fit(frame::frames(points), size);
    // Must precede moveCamera(), which emits changed: listeners would otherwise read the old node
    // places.
    positions_ = std::move(points);
    moveCamera(target, animated);
}

void BlueprintEditor3::refit() {
    if (!deferRefit_) {
        refitNow();
        return;
    }
    // The deferred fit runs on a later turn of the event loop and reads the rig as it is then.
    // With this object as context, Qt drops the call if the editor is destroyed first.
    QTimer::singleShot(0, this, &BlueprintEditor3::refitNow);
}

// Unlike fitAll() it uses the stored viewport and places the camera without a flight.
void BlueprintEditor3::refitNow() {
    if (!session_ || !viewport_.positive()) return;
    positions_ = frame::layout(rig(), viewport_);
    manualView_ = false;
    focusedNode_.reset();
    flight_.reset();
    camera_ = frame::fit(frame::frames(positions_), viewport_);
    emitChanged();
}

std::string BlueprintEditor3::bookmarkSetting() const {
    return frame::sceneKey(frame::studioWindowIdentifier, bookmarkKey);
}

void BlueprintEditor3::resize(BlueprintSize3 size) {
    if (!session_ || !size.positive() || !finite(size.width, size.height)) return;
    BlueprintSize3 previous = viewport_;
    // An empty viewport marks the first real size, the one moment at which a saved view is read.
    // It is used if it decodes and still matches the rig.
    if (previous == BlueprintSize3{}) {
        if (auto stored = settings_ ? settings_->string(bookmarkSetting()) : std::nullopt) {
            if (auto bookmark = BlueprintBookmark3::decode(*stored); bookmark && bookmark->matches(rig())) {
                positions_ = bookmark->layout;
                camera_ = bookmark->camera;
                selectedNode_ = bookmark->selected;
                focusedNode_ = bookmark->focused;
                manualView_ = true;
                // The saved canvas size stands in for the previous one, so the shift below also
                // corrects for a window that now has another size.
                previous = bookmark->size;
            }
        }
    }
    viewport_ = size;
    const std::vector<std::string> keys = ids();
    // A focused node that still exists takes precedence: the camera is worked out again for the
    // new size with the same call that focus() makes.
    if (focusedNode_ && std::find(keys.begin(), keys.end(), *focusedNode_) != keys.end()) {
        flight_.reset();
        camera_ = frame::focused(world(*focusedNode_), size, 1.5);
        emitChanged();
        return;
    }
    if (!manualView_ || !previous.positive()) {
        fitAll(size, false);
        return;
    }
    // A running flight is replaced by its destination, so a resize does not strand the camera
    // halfway.
    const BlueprintViewport3 base = flight_ ? flight_->end : camera_;
    flight_.reset();
    // Half the size change goes into the pan, which keeps the same world point in the centre:
    // growing from 800 to 1000 wide adds 100 to pan.x.
    camera_ = {base.zoom, {base.pan.x + (size.width - previous.width) / 2, base.pan.y + (size.height - previous.height) / 2}};
    emitChanged();
}

void BlueprintEditor3::refreshLayout() {
    // Runs after the node list has changed. An automatic view is simply fitted again; in a manual
    // view the node nearest the centre serves as an anchor, so the picture does not jump.
    focusedNode_.reset();
    if (!manualView_) {
        fitAll(viewport_, false);
        return;
    }
    frame::BlueprintLayout3 next = frame::layout(rig(), viewport_);
    const BlueprintPoint3 centre = centreWorld();
    // Points at a key inside positions_, so it has to be used before that map is replaced at the
    // end. It stays null if no old node is left, and then the camera does not move.
    const std::string* anchor = nullptr;
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& [key, old] : positions_) {
        if (!next.contains(key)) continue;
        const double d = std::hypot(old.x - centre.x, old.y - centre.y);
        if (d < nearest) {
            nearest = d;
            anchor = &key;
        }
    }
    if (anchor) {
        const BlueprintPoint3 old = positions_.at(*anchor), now = next.at(*anchor);
        flight_.reset();
        // Makes up for the anchor's move in the layout: at zoom 2, a node going from x 100 to x
        // 160 shifts the pan by -120 and stays at the same pixel.
        camera_.pan.x += (old.x - now.x) * camera_.zoom;
        camera_.pan.y += (old.y - now.y) * camera_.zoom;
    }
    positions_ = std::move(next);
}

void BlueprintEditor3::focus(const QString& key) {
    if (!session_) return;
    edge_.reset();
    notice_.clear();
    manualView_ = true;
    focusedNode_ = selectedNode_ = key.toStdString();
    moveCamera(frame::focused(world(*focusedNode_), viewport_, 1.5), true);
}

// Zooms about the middle of the viewport, within 0.001 to 3. With a half width of 400, a pan of
// 100 and a zoom going from 1 to 2, the new pan is 400 - 2 * 300 = -200, and world x 300 stays in
// the centre.
void BlueprintEditor3::magnify(double zoom) {
    if (!std::isfinite(zoom)) return;
    manualView_ = true;
    focusedNode_.reset();
    const double z = std::clamp(zoom, 0.001, 3.0);
    const double w = viewport_.width / 2, h = viewport_.height / 2;
    moveCamera({z, {w - z * (w - camera_.pan.x) / camera_.zoom, h - z * (h - camera_.pan.y) / camera_.zoom}}, true);
}

void BlueprintEditor3::arrange() {
    if (!session_) return;
    GuitarRig next = rig();
    const std::vector<Cable> list = cables(next), chain = next.linear();
    // Only the ends of the cables are compared, so gain and mute do not stop a rig from counting
    // as a plain chain.
    const bool serialChain = std::equal(list.begin(), list.end(), chain.begin(), chain.end(),
                                        [](const Cable& a, const Cable& b) { return a.from == b.from && a.to == b.to; });
    if (serialChain) {
        // Without stored positions the automatic layout places the nodes.
        next.positions.clear();
    } else {
        const std::vector<std::string> keys = ids();
        std::map<std::string, int> depth{{"in", 0}};
        // A node that no cable has reached counts as depth 1, so a loose pedal lands in the first
        // column after the input.
        auto of = [&](const std::string& key) { return depth.contains(key) ? depth[key] : 1; };
        // Finds the longest route to each node: with in to A to B and also in to B, B ends at
        // depth 2. The fixed number of rounds covers the longest chain and also ends the search if
        // the cables form a loop.
        for (std::size_t round = 0; round < keys.size(); ++round)
            for (const Cable& c : list) depth[c.to] = std::max(of(c.to), of(c.from) + 1);
        int deepest = 0;
        for (const Pedal& p : next.pedals) deepest = std::max(deepest, of(p.name()));
        // The output goes one column past the deepest pedal, even if its own cable comes from a
        // shallower one.
        depth["out"] = std::max(of("out"), deepest + 1);
        std::map<int, std::vector<std::string>> columns;
        for (const std::string& key : keys) columns[of(key)].push_back(key);
        for (const auto& [d, column] : columns) {
            // Columns are 246 units apart and centred on y 0 with 176 between nodes: two nodes sit
            // at -88 and 88, three at -176, 0 and 176.
            const double count = static_cast<double>(column.size());
            for (std::size_t i = 0; i < column.size(); ++i)
                next.positions[column[i]] = NodePoint{246.0 * d, 176 * (static_cast<double>(i) - (count - 1) / 2)};
        }
    }
    clear();
    record(std::move(next));
    refit();
}

void BlueprintEditor3::saveView() {
    if (!session_ || !settings_) return;
    try {
        // A view the user has set is kept. An automatic one removes the old bookmark, so the next
        // editor fits the rig instead of restoring a stale camera.
        if (manualView_ && !(viewport_ == BlueprintSize3{})) {
            BlueprintBookmark3 bookmark;
            for (const Pedal& p : rig().pedals) bookmark.pedals.push_back(p.id);
            bookmark.placed = rig().positions;
            bookmark.layout = positions_;
            bookmark.size = viewport_;
            bookmark.camera = flight_ ? flight_->end : camera_;
            bookmark.selected = selectedNode_;
            bookmark.focused = focusedNode_;
            settings_->set(bookmarkSetting(), bookmark.encode());
        } else {
            settings_->remove(bookmarkSetting());
        }
    } catch (const Failure&) {
        // A view that cannot be kept is simply not restored next time.
    }
}

// ---- Graph edits ----

void BlueprintEditor3::clear() {
    // Ends the selection, the jack and cable picks, the notice and any open adjustment together.
    // focusedNode_ is left alone, so a later resize still centres on that node. Since this emits
    // changed, a caller that sets state afterwards has to emit again.
    selectedNode_.reset();
    picked_.reset();
    lineEnd_.reset();
    edge_.reset();
    if (session_) session_->endAdjustment();
    notice_.clear();
    emitChanged();
}

bool BlueprintEditor3::add(EffectKind kind) {
    if (!session_ || rig().pedals.size() >= maxPedals) return false;
    GuitarRig next = rig();
    const Pedal pedal = Pedal::make(kind);
    next.addPedal(pedal);
    // A rig that stores positions needs one for the new pedal too; without them the layout places
    // it.
    if (!rig().positions.empty()) {
        BlueprintPoint3 p = centreWorld();
        const std::vector<std::string> keys = ids();
        // Starts at the centre of the view and moves down 165 units while the spot is within 212
        // by 148 of a node. Each move restarts the check, since the new spot may hit a node
        // already passed. With one node exactly at the centre, a single move is enough, as 165
        // exceeds 148.
        for (bool moved = true; moved;) {
            moved = false;
            for (const std::string& key : keys) {
                const BlueprintPoint3 w = world(key);
                if (std::fabs(w.x - p.x) < 212 && std::fabs(w.y - p.y) < 148) {
                    p.y += 165;
                    moved = true;
                    break;
                }
            }
        }
        next.positions[pedal.name()] = NodePoint{p.x, p.y};
    }
    clear();
    record(std::move(next));
    return true;
}

void BlueprintEditor3::addKind(int kind) {
    if (kind >= 0 && kind < static_cast<int>(allEffectKinds.size())) add(allEffectKinds[static_cast<std::size_t>(kind)]);
}

QString BlueprintEditor3::kindTitle(int kind) const {
    if (kind < 0 || kind >= static_cast<int>(allEffectKinds.size())) return {};
    return QString::fromUtf8(quillmar::title(allEffectKinds[static_cast<std::size_t>(kind)], english()));
}

void BlueprintEditor3::join(const Jack& a, const Jack& b) {
    if (!session_) return;
    // The jacks may come in either order; the sending one becomes the start. Two jacks of the same
    // direction fail the test below, and connect() is not called.
    const Jack& from = a.send ? a : b;
    const Jack& to = a.send ? b : a;
    GuitarRig next = rig();
    const bool made = from.send != to.send && next.connect(from.id, to.id);
    // Comes before the notice is set, because clear() would erase it.
    clear();
    if (made) {
        record(std::move(next));
    } else {
        notice_ = english() ? "Check for duplicate cables or feedback loops." : "无法连接，请检查重复线或反馈回路。";
        emitChanged();
    }
}

// Only the preview moves here. The rig changes once, in dragEnded(), so a drag does not record an
// edit for each pointer step.
void BlueprintEditor3::dragChanged(const std::string& key, QPointF translation) {
    if (!finite(translation.x(), translation.y())) return;
    flight_.reset();
    focusedNode_.reset();
    moving_ = key;
    shift_ = translation;
    emitChanged();
}

void BlueprintEditor3::dragEnded(const std::string& key, QPointF translation) {
    if (!session_) return;
    if (!finite(translation.x(), translation.y())) {
        moving_.reset();
        shift_ = {};
        emitChanged();
        return;
    }
    manualView_ = true;
    const BlueprintPoint3 from = world(key);
    // The drag is measured in pixels and divided by the zoom: 60 pixels at zoom 1.5 are 40 world
    // units.
    const BlueprintPoint3 to{from.x + translation.x() / camera_.zoom, from.y + translation.y() / camera_.zoom};
    GuitarRig next = rig();
    // The first drag in a rig without stored positions stores the whole current layout, so the
    // other nodes keep their places instead of leaving a rig with one stored position.
    if (next.positions.empty())
        for (const auto& [k, p] : positions_) next.positions[k] = NodePoint{p.x, p.y};
    next.positions[key] = NodePoint{to.x, to.y};
    positions_[key] = to;
    // The offset goes before clear() emits; otherwise it would be added on top of the new
    // position.
    moving_.reset();
    shift_ = {};
    clear();
    record(std::move(next));
}

void BlueprintEditor3::changeCable(const Cable& cable, const std::function<void(Cable&)>& update) {
    if (!session_) return;
    std::vector<Cable> list = cables(rig());
    // Matched by the two ends alone, so a copy whose gain or mute is out of date still finds its
    // cable.
    auto it = std::find_if(list.begin(), list.end(), [&](const Cable& c) { return c.from == cable.from && c.to == cable.to; });
    if (it == list.end()) return;
    const std::vector<Cable> before = list;
    update(*it);
    if (list == before) return;
    // Copied before the list is moved into the rig, after which the iterator must not be used.
    const Cable changedCable = *it;
    GuitarRig next = rig();
    // Writing the full list makes the links explicit, even if the rig was an implied chain until
    // now.
    next.links = std::move(list);
    const GuitarRig was = rig();
    session_->edit(std::move(next));
    // The selection follows the new value only if the session really took the edit. clear() is not
    // called, so the cable stays selected and an open adjustment goes on.
    if (rig() != was) edge_ = changedCable;
    emitChanged();
}

// ---- Session commands ----

void BlueprintEditor3::relayout(const GuitarRig& before) {
    // After undo or redo an automatic view is fitted again, while a manual one keeps its camera
    // and takes over new node places if the stored positions differ.
    if (!manualView_) {
        refit();
        return;
    }
    if (rig().positions == before.positions) return;
    auto keys = [](const GuitarRig& r) {
        std::vector<Uuid> out;
        for (const Pedal& p : r.pedals) out.push_back(p.id);
        return out;
    };
    if (keys(rig()) == keys(before)) positions_ = frame::layout(rig(), viewport_);
    // Otherwise the change of nodes refreshes the layout.
}

void BlueprintEditor3::step(bool forward) {
    if (!session_) return;
    // A copy, because the session's rig changes in the step below and relayout() compares the two.
    const GuitarRig before = rig();
    clear();
    session_->step(forward);
    // Feedback is given when the step changed the rig, not when there was nothing to undo or redo.
    if (rig() != before) feedback_.moved(forward);
    relayout(before);
    emitChanged();
}

bool BlueprintEditor3::done() {
    if (!session_) return false;
    try {
        // A desk takes precedence over the studio. On a Failure the message is kept for display
        // and false tells the caller that the edit was not applied.
        if (desk_) {
            session_->apply(*desk_);
        } else if (studio_) {
            session_->apply(*studio_);
        }
        failure_.clear();
        emitChanged();
        return true;
    } catch (const Failure& e) {
        failure_ = e.message();
        emitChanged();
        return false;
    }
}

// ---- Nodes ----

std::optional<Pedal> BlueprintEditor3::pedal(const std::string& key) const {
    // Returns a copy, so changing the result has no effect on the rig; changes go through
    // editPedal().
    if (!session_) return std::nullopt;
    for (const Pedal& p : rig().pedals)
        if (p.name() == key) return p;
    return std::nullopt;
}

// Applies the change to a copy of the rig and records it. If no pedal has this name, nothing is
// recorded.
void BlueprintEditor3::editPedal(const std::string& key, const std::function<void(Pedal&)>& change) {
    if (!session_) return;
    GuitarRig next = rig();
    for (Pedal& p : next.pedals) {
        if (p.name() != key) continue;
        change(p);
        record(std::move(next));
        return;
    }
}

QString BlueprintEditor3::title(const QString& key) const {
    if (key == QLatin1String("in")) return english() ? QStringLiteral("Input") : QStringLiteral("输入");
    if (key == QLatin1String("out")) return english() ? QStringLiteral("Output") : QStringLiteral("输出");
    if (auto p = pedal(key.toStdString())) return QString::fromUtf8(quillmar::title(p->kind, english()));
    return {};
}

QString BlueprintEditor3::label(const QString& key) const {
    if (!session_) return {};
    return QString::fromStdString(BlueprintLabels3{rig(), english()}.node(key.toStdString()));
}

bool BlueprintEditor3::isPedal(const QString& key) const { return pedal(key.toStdString()).has_value(); }
bool BlueprintEditor3::pedalOn(const QString& key) const {
    auto p = pedal(key.toStdString());
    return p && p->on;
}
QString BlueprintEditor3::pedalColour(const QString& key) const {
    auto p = pedal(key.toStdString());
    return p ? hex(colour(p->kind)) : QString();
}
double BlueprintEditor3::knob(const QString& key, int index) const {
    auto p = pedal(key.toStdString());
    // A missing pedal or an index out of range reads as 0.
    return p && index >= 0 && index < static_cast<int>(p->values.size()) ? p->values[static_cast<std::size_t>(index)] : 0;
}
QString BlueprintEditor3::knobLabel(const QString& key, int index) const {
    auto p = pedal(key.toStdString());
    if (!p || index < 0 || index > 2) return {};
    return QString::fromStdString(labels(p->kind, english()).at(static_cast<std::size_t>(index)));
}
QString BlueprintEditor3::knobText(const QString& key, int index) const {
    auto p = pedal(key.toStdString());
    if (!p || index < 0 || index > 2) return {};
    return QString::fromStdString(display(p->kind, index, knob(key, index)));
}

void BlueprintEditor3::setKnob(const QString& key, int index, double value) {
    // NaN has to be rejected here because std::clamp would let it through. Finite values are
    // limited to 0 to 1. The selection is not cleared, so an adjustment opened by adjusting()
    // stays open between slider steps.
    if (index < 0 || index > 2 || !std::isfinite(value)) return;
    editPedal(key.toStdString(), [&](Pedal& p) { p.values[static_cast<std::size_t>(index)] = std::clamp(value, 0.0, 1.0); });
}

void BlueprintEditor3::resetKnob(const QString& key, int index) {
    if (index < 0 || index > 2) return;
    editPedal(key.toStdString(), [&](Pedal& p) { p.values[static_cast<std::size_t>(index)] = defaults(p.kind)[static_cast<std::size_t>(index)]; });
}

// Brackets a continuous control movement for the session. clear() also ends the adjustment, in
// case the closing call does not come.
void BlueprintEditor3::adjusting(bool on) {
    if (!session_) return;
    if (on) {
        session_->beginAdjustment();
    } else {
        session_->endAdjustment();
    }
    emitChanged();
}

void BlueprintEditor3::togglePower(const QString& key) {
    // Tested before clear(), so an unknown key leaves the selection as it is.
    if (!pedal(key.toStdString())) return;
    clear();
    editPedal(key.toStdString(), [](Pedal& p) { p.on = !p.on; });
}

void BlueprintEditor3::remove(const QString& key) {
    auto p = pedal(key.toStdString());
    clear();
    // An unknown key has already cleared the selection by now, but records no edit.
    if (!p) return;
    GuitarRig next = rig();
    next.removePedal(p->id);
    record(std::move(next));
}

void BlueprintEditor3::select(const QString& key) {
    clear();
    selectedNode_ = key.toStdString();
    emitChanged();
}

QString BlueprintEditor3::outputText() const {
    if (!session_) return {};
    // Maps the stored 0 to 1 range onto -12 to +12 dB: 0.5 is 0 dB and 0.75 is 6 dB.
    return QString::fromStdString(text::fixed((rig().output - 0.5) * 24, 1, true) + " dB");
}

QString BlueprintEditor3::gainText() const {
    return QString::fromStdString(text::fixed(edge_ ? edge_->gainDB : 0, 1, true) + " dB");
}

QString BlueprintEditor3::sourceText() const {
    if (!session_) return {};
    return QString::fromUtf8(quillmar::title(rig().source, english()));
}

bool BlueprintEditor3::kindsRepeat() const {
    if (!session_) return false;
    const auto& list = rig().pedals;
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (list[i].kind == list[j].kind) return true;
    return false;
}

QString BlueprintEditor3::cableMenuText(int index) const {
    if (!session_) return {};
    const std::vector<Cable> list = cables(rig());
    if (index < 0 || index >= static_cast<int>(list.size())) return {};
    const Cable& c = list[static_cast<std::size_t>(index)];
    const BlueprintLabels3 names{rig(), english()};
    std::string text = names.node(c.from) + (english() ? " to " : " 到 ") + names.node(c.to);
    if (c.mute) text += english() ? " · Muted" : " · 已静音";
    return QString::fromStdString(text);
}

QString BlueprintEditor3::mintColour(const QString& skin) const {
    return hex(mint(frame::parseSkin(skin.toStdString()).value_or(frame::StudioSkin::candy)));
}
QString BlueprintEditor3::receiveColour(const QString& skin) const {
    return hex(receive(frame::parseSkin(skin.toStdString()).value_or(frame::StudioSkin::candy)));
}

// ---- Jacks ----

void BlueprintEditor3::jackMoved(const QString& key, bool send, double x, double y) {
    if (!finite(x, y)) return;
    flight_.reset();
    edge_.reset();
    // The jack and the loose end belong together: the canvas draws the line only while both are
    // set. The point is in the same pixels that port() returns.
    picked_ = Jack{key.toStdString(), send};
    lineEnd_ = QPointF(x, y);
    emitChanged();
}

void BlueprintEditor3::jackDropped(const QString& key, bool send, double x, double y) {
    if (!session_) return;
    const Jack start{key.toStdString(), send};
    lineEnd_.reset();
    std::optional<Jack> best;
    // The drop connects to the nearest opposite jack less than 28 pixels away. With jacks at 20
    // and 12 pixels, the one at 12 wins; with none in reach the gesture is just cleared.
    double nearest = 28;
    if (finite(x, y)) {
        for (const std::string& id : ids()) {
            // "in" has only an output, "out" only an input.
            if (id == start.id || (send && id == "in") || (!send && id == "out")) continue;
            const Jack other{id, !send};
            const QPointF p = port(other);
            const double d = std::hypot(p.x() - x, p.y() - y);
            if (d < nearest) {
                nearest = d;
                best = other;
            }
        }
    }
    if (best) {
        join(start, *best);
    } else {
        clear();
    }
}

void BlueprintEditor3::jackTapped(const QString& key, bool send) {
    const Jack jack{key.toStdString(), send};
    // Connects by two taps. A second tap on a jack of the other direction joins them, one on the
    // same jack drops the pick, and one on another jack of the same direction moves it there.
    if (picked_ && picked_->send != send) {
        // A copy, because join() takes references and resets picked_ on its way.
        const Jack first = *picked_;
        join(first, jack);
        return;
    }
    edge_.reset();
    if (picked_ && *picked_ == jack) {
        picked_.reset();
    } else {
        picked_ = jack;
    }
    emitChanged();
}

bool BlueprintEditor3::jackConnected(const QString& key, bool send) const {
    if (!session_) return false;
    const std::string k = key.toStdString();
    for (const Cable& c : cables(rig()))
        if ((send ? c.from : c.to) == k) return true;
    return false;
}

QString BlueprintEditor3::pickedText() const {
    if (!picked_) return {};
    return QString::fromStdString(picked_->id) + (picked_->send ? QStringLiteral(":send") : QStringLiteral(":receive"));
}

// ---- Canvas gestures ----

void BlueprintEditor3::panMoved(double dx, double dy) {
    if (zoomStart_ || !finite(dx, dy)) return;
    flight_.reset();
    // dx and dy are totals since the gesture began, so they are added to the pan at its start;
    // adding them to the current pan would count earlier movement again.
    if (!panStart_) panStart_ = camera_.pan;
    // Movement under 4 pixels may still be a tap, so it does not yet give up the focus or make the
    // view manual.
    if (std::hypot(dx, dy) >= 4) {
        focusedNode_.reset();
        manualView_ = true;
    }
    camera_.pan = {panStart_->x + dx, panStart_->y + dy};
    emitChanged();
}

void BlueprintEditor3::panEnded(double x, double y, double dx, double dy) {
    panStart_.reset();
    if (zoomStart_) return;
    // The same 4 pixel limit separates a drag from a tap: 3 across and 2 down is about 3.6 and
    // selects the cable under the pointer, or clears the selection if there is none.
    if (finite(dx, dy) && std::hypot(dx, dy) >= 4) return;
    clear();
    const int hit = finite(x, y) ? cableAt(QPointF(x, y)) : -1;
    if (hit >= 0) edge_ = cables(rig()).at(static_cast<std::size_t>(hit));
    emitChanged();
}

void BlueprintEditor3::pinched(double scale, double anchorX, double anchorY) {
    // A node drag or a cable being drawn has priority over zooming.
    if (moving_ || lineEnd_ || !finite(scale) || !finite(anchorX, anchorY)) return;
    // A pinch starts once it has changed the scale by a hundredth.
    if (!zoomStart_ && std::fabs(scale - 1) < 0.01) return;
    flight_.reset();
    manualView_ = true;
    focusedNode_.reset();
    if (!zoomStart_) {
        // The first finger may have dragged the canvas before the second made it a pinch.
        if (panStart_) camera_.pan = *panStart_;
        // Taken after the pan has been restored, so the scale, which counts from the start of the
        // pinch, applies to the camera before the first finger moved it.
        zoomStart_ = camera_;
        panStart_.reset();
    }
    // The world point under the anchor stays put. Starting at zoom 1 and pan 0, an anchor at 100
    // and a scale of 2 give a pan of 100 - 100 * 2 = -100, and world 100 is still at pixel 100.
    const double z = std::clamp(scale * zoomStart_->zoom, 0.001, 3.0);
    camera_ = {z, {anchorX - (anchorX - zoomStart_->pan.x) / zoomStart_->zoom * z,
                   anchorY - (anchorY - zoomStart_->pan.y) / zoomStart_->zoom * z}};
    emitChanged();
}

int BlueprintEditor3::cableAt(QPointF point) const {
    if (!session_) return -1;
    const std::vector<Cable> list = cables(rig());
    QPainterPathStroker stroker;
    // A cable can be hit up to 10.5 pixels to either side of its curve. The curve is the one the
    // canvas draws, so the two have to stay in step.
    stroker.setWidth(21);
    // Runs backwards because the canvas paints the list in order: where cables cross, the last one
    // is on top and should be picked.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        const Cable& c = list[static_cast<std::size_t>(i)];
        const QPainterPath path = cablePath(port({c.from, true}), port({c.to, false}), camera_.zoom);
        if (stroker.createStroke(path).contains(point)) return i;
    }
    return -1;
}

void BlueprintEditor3::selectCable(int index) {
    if (!session_) return;
    const std::vector<Cable> list = cables(rig());
    clear();
    // The index counts in the order of cableRoutes(). One out of range, such as -1, leaves nothing
    // selected.
    if (index >= 0 && index < static_cast<int>(list.size())) edge_ = list[static_cast<std::size_t>(index)];
    emitChanged();
}

QStringList BlueprintEditor3::cableRoutes() const {
    QStringList out;
    if (!session_) return out;
    const BlueprintLabels3 names{rig(), english()};
    for (const Cable& c : cables(rig())) out.push_back(QString::fromStdString(names.node(c.from) + " → " + names.node(c.to)));
    return out;
}

QString BlueprintEditor3::cableRoute() const {
    if (!session_ || !edge_) return {};
    const BlueprintLabels3 names{rig(), english()};
    return QString::fromStdString(names.node(edge_->from) + " → " + names.node(edge_->to));
}

void BlueprintEditor3::setGain(double db) {
    if (!edge_ || !std::isfinite(db)) return;
    // Rounds to half decibels: 3.3 doubles to 6.6, rounds to 7 and becomes 3.5.
    const double stepped = std::round(db * 2) / 2;
    changeCable(*edge_, [stepped](Cable& c) { c.gainDB = stepped; });
}

void BlueprintEditor3::toggleMute() {
    if (edge_) changeCable(*edge_, [](Cable& c) { c.mute = !c.mute; });
}

void BlueprintEditor3::resetGain() {
    if (edge_) changeCable(*edge_, [](Cable& c) { c.gainDB = 0; });
}

void BlueprintEditor3::cut() {
    if (!session_ || !edge_) return;
    const Cable cable = *edge_;
    GuitarRig next = rig();
    next.disconnect(cable);
    // The selection goes before the rig is recorded, so edge_ no longer names the cable that was
    // cut.
    clear();
    record(std::move(next));
}

// ---- Rig controls ----

void BlueprintEditor3::toggleBypass() {
    if (!session_) return;
    GuitarRig next = rig();
    next.bypass = !next.bypass;
    clear();
    record(std::move(next));
}

void BlueprintEditor3::parallelDemo() {
    clear();
    // The demo replaces the whole rig through record(), so it enters the session as an edit like
    // the others.
    record(GuitarRig::parallel());
    refit();
}

void BlueprintEditor3::serial() {
    if (!session_) return;
    GuitarRig next = rig();
    // With the links gone, cables() falls back to the chain in pedal order. Stored positions stay
    // as they are.
    next.links.reset();
    clear();
    record(std::move(next));
}

void BlueprintEditor3::test() {
    if (!session_ || !studio_) return;
    // Tells leave() that the mixer has been given this rig and has to be set up for the song
    // again.
    auditioned_ = true;
    studio_->auditionRig(rig());
    emitChanged();
}

QString BlueprintEditor3::zoomReadout() const {
    // The zoom can go down to 0.001, which would otherwise be rounded to "0%".
    if (camera_.zoom < 0.01) return QStringLiteral("<1%");
    return QString::number(std::llround(camera_.zoom * 100)) + QLatin1Char('%');
}

void BlueprintEditor3::reopen() {
    if (!studio_) return;
    // Has to go first: start() returns at once while a session exists.
    session_.reset();
    camera_ = {};
    flight_.reset();
    positions_.clear();
    // An empty viewport makes the next resize() count as the first, so the saved view is looked up
    // again.
    viewport_ = {};
    manualView_ = false;
    focusedNode_.reset();
    selectedNode_.reset();
    picked_.reset();
    lineEnd_.reset();
    edge_.reset();
    notice_.clear();
    moving_.reset();
    shift_ = {};
    panStart_.reset();
    zoomStart_.reset();
    failure_.clear();
    auditioned_ = false;
    left_ = false;
    // start() connects this again, and a link to a lambda cannot be made unique, so the old one
    // must be cut here.
    disconnect(reducedConnection_);
    start();
}

void BlueprintEditor3::leave() {
    // A repeated call does nothing until reopen() resets the flag.
    if (left_) return;
    left_ = true;
    // Comes before the flight is dropped, because a running flight's destination is what gets
    // saved.
    saveView();
    flight_.reset();
    // After an audition the mixer is cleared and set up from the studio's song again. While the
    // studio is running, the mixer is left alone.
    if (auditioned_ && studio_ && !studio_->running()) {
        engine::Mixer& mix = studio_->audio().mix();
        mix.clear();
        mix.setGuitar(studio_->song(), false);
        mix.setRoom(studio_->song(), 0, 0, false);
    }
}

}  // namespace quillmar::rigs
