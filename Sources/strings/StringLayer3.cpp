/*
 * Draws a board's strings in two layers: the outer item paints the still wires, and a child item
 * on top redraws the sounding ones on display ticks. Changes of voices, wires or reduced motion
 * all pass through refresh(), which hands the child its entries and arms a one-shot timer for the
 * earliest voice end. When that timer fires, the ended voices are removed from the shared motion
 * object, whose signal leads back to refresh() and so to the next end. Both items must read the
 * same clock, or a voice would end at different times in each.
 */
#include "strings/StringLayer3.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "strings/Paint3.h"

namespace quillmar::strings {

MovingStrings3::MovingStrings3(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
    ticks_.update = [this](double t) {
        if (!fixed_) timestamp_ = t;
        update();
        follow();
    };
}

void MovingStrings3::setStrings(std::vector<Entry> strings) {
    strings_ = std::move(strings);
    update();
    follow();
}

void MovingStrings3::setTimestamp(double t) {
    timestamp_ = t;
    fixed_ = t > 0;
    update();
    follow();
}

double MovingStrings3::now() const {
    // The last tick's time stays in force after the ticker stops. A new voice is therefore first
    // judged by an old time, which still counts it as alive and so restarts the ticker.
    if (timestamp_ > 0) return timestamp_;
    return clock ? clock() : frame::mediaTime();
}

void MovingStrings3::follow() {
    // The ticker runs only while a voice is alive, and never for a still picture at a fixed time.
    const double t = now();
    const bool alive = !fixed_ && std::any_of(strings_.begin(), strings_.end(),
                                              [t](const Entry& e) { return t < e.voice.end(); });
    if (alive && window()) {
        if (ticks_.window() != window()) ticks_.attach(window());
    } else if (ticks_.window()) {
        ticks_.invalidate();
    }
}

void MovingStrings3::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // The ticker belongs to the window being left, so it is released before follow() decides
        // whether to attach again.
        ticks_.invalidate();
        follow();
    }
}

void MovingStrings3::draw(QPainter& p, const std::vector<Entry>& strings, double now) {
    for (const auto& e : strings) {
        // A voice scheduled a moment ahead shows its plucked shape, still, until it begins.
        const auto frame = e.voice.frame(std::max(now, e.voice.began), e.wire.fullLength);
        // An ended voice yields no frame, so its wire is drawn without displacement or glow until
        // its entry is dropped.
        drawWire(p, e.wire, frame, e.limit, frame ? frame->level : 0);
    }
}

void MovingStrings3::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    draw(*painter, strings_, now());
}

StringLayer3::StringLayer3(QQuickItem* parent) : QQuickPaintedItem(parent), moving_(new MovingStrings3(this)) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
    setFlag(ItemHasContents);
    // Coarse timers fire up to 5 % early, which would leave an ended voice drawn until the next change.
    expiry_.setSingleShot(true);
    expiry_.setTimerType(Qt::PreciseTimer);
    connect(&expiry_, &QTimer::timeout, this, &StringLayer3::expire);
    const auto fill = [this] {
        moving_->setSize(size());
        update();
    };
    connect(this, &QQuickItem::widthChanged, this, fill);
    connect(this, &QQuickItem::heightChanged, this, fill);
}

void StringLayer3::setMotion(StringMotion3* motion) {
    if (motion_ == motion) return;
    if (link_) disconnect(link_);
    motion_ = motion;
    if (motion) link_ = connect(motion, &StringMotion3::voicesChanged, this, &StringLayer3::refresh);
    refresh();
}

void StringLayer3::setWires(std::vector<StringWire3> wires) {
    if (wires == wires_) return;
    wires_ = std::move(wires);
    refresh();
}

void StringLayer3::setReduced(bool reduced) {
    if (reduced == reduced_) return;
    reduced_ = reduced;
    emit reducedChanged();
    refresh();
}

void StringLayer3::setClock(std::function<double()> clock) {
    clock_ = clock;
    moving_->clock = std::move(clock);
}

double StringLayer3::now() const { return clock_ ? clock_() : frame::mediaTime(); }

void StringLayer3::refresh() {
    static const std::map<std::int64_t, StringVoice3> none;
    // The guarded pointer turns null when the motion object is destroyed, and the layer then
    // behaves as if nothing sounds.
    const auto& voices = motion_ ? motion_->voices() : none;
    nextEnd_.reset();
    for (const auto& [id, voice] : voices) nextEnd_ = nextEnd_ ? std::min(*nextEnd_, voice.end()) : voice.end();

    limits_.clear();
    // Limits are computed over all wires, not just the sounding ones, because silent neighbours
    // also bound the swing and limits_[i] must belong to wires_[i].
    if (!reduced_ && !voices.empty()) limits_ = StringWire3::travelLimits(wires_);
    std::vector<MovingStrings3::Entry> moving;
    if (!limits_.empty()) {
        for (std::size_t i = 0; i < wires_.size(); ++i) {
            auto found = voices.find(wires_[i].id);
            if (found != voices.end()) moving.push_back({wires_[i], found->second, limits_[i]});
        }
    }
    moving_->setStrings(std::move(moving));
    update();

    expiry_.stop();
    if (nextEnd_) {
        const double wait = *nextEnd_ - now();
        // Rounding up keeps the timer from firing before the end: a wait of 0.2504 s becomes 251
        // ms. An end already past fires on the next pass of the event loop.
        expiry_.start(wait > 0 ? int(std::ceil(wait * 1000)) : 0);
    }
}

void StringLayer3::expire() {
    if (!motion_ || !nextEnd_) return;
    // Taking at least the planned end guarantees that this voice is removed even if the clock
    // reads slightly less when the timer fires.
    motion_->expire(std::max(*nextEnd_, now()));
}

void StringLayer3::paint(QPainter* painter) {
    ++paints_;
    painter->setRenderHint(QPainter::Antialiasing);
    static const std::map<std::int64_t, StringVoice3> none;
    const auto& voices = motion_ ? motion_->voices() : none;
    for (const auto& wire : wires_) {
        const bool sounding = voices.contains(wire.id);
        if (sounding && !reduced_) continue;
        // Under reduced motion a sounding string lights up instead of moving.
        drawWire(*painter, wire, std::nullopt, 0, reduced_ && sounding ? 1 : 0);
    }
}

}  // namespace quillmar::strings
