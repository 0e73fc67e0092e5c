/*
 * Holds a draft bar range for a loop and hands it to the project desk on apply; turnOff hands over
 * no loop instead. The range setters clamp against the desk's current bar count and emit only on a
 * real change, which keeps two-way bindings from looping. Both ways of ending the edit go through
 * close. With no desk the total is one bar, and load, apply and turnOff have no effect.
 */
#include "ideadesk/LoopEditor3Model.h"

#include <algorithm>

#include "desk/Desk3.h"
#include "ideadesk/IdeaDeskRules3.h"

namespace quillmar::ideadesk {

QObject* LoopEditor3Model::deskObject() const { return desk_; }

void LoopEditor3Model::setDesk(QObject* desk) {
    auto* d = qobject_cast<desk::Desk3*>(desk);
    if (d == desk_) return;
    // The old desk must be unhooked before the pointer is replaced, or its changes would still
    // reach this model.
    if (desk_) disconnect(desk_, nullptr, this, nullptr);
    desk_ = d;
    if (desk_) connect(desk_, &desk::Desk3::sessionChanged, this, &LoopEditor3Model::projectChanged);
    emit deskChanged();
    emit projectChanged();
}

int LoopEditor3Model::total() const {
    return desk_ ? std::max<int>(1, static_cast<int>(desk_->session().current().score.bars->size())) : 1;
}

bool LoopEditor3Model::hasLoop() const { return desk_ && desk_->session().current().loop.has_value(); }

void LoopEditor3Model::setFirst(int first) {
    // Bars count from zero, so 8 bars allow starts 0 to 7. The start is settled first because the
    // room for the count depends on it.
    first = std::clamp(first, 0, total() - 1);
    const int count = static_cast<int>(BarsPicker3::clamp(total(), first, count_));
    if (first == first_ && count == count_) return;
    first_ = first;
    count_ = count;
    emit rangeChanged();
}

void LoopEditor3Model::setCount(int count) {
    count = std::clamp(count, 1, most());
    if (count == count_) return;
    count_ = count;
    emit rangeChanged();
}

int LoopEditor3Model::most() const { return static_cast<int>(BarsPicker3::most(total(), first_)); }

void LoopEditor3Model::load() {
    if (!desk_) return;
    const BarLoop3 start = loopStart(desk_->session().current().loop, desk_->bar());
    first_ = static_cast<int>(start.first);
    count_ = static_cast<int>(start.count);
    emit rangeChanged();
}

void LoopEditor3Model::turnOff() {
    if (desk_) desk_->setLoop(std::nullopt);
    close();
}

void LoopEditor3Model::apply() {
    if (desk_) desk_->setLoop(BarLoop3{first_, count_});
    close();
}

void LoopEditor3Model::close() {
    if (desk_ && desk_->sheet()) desk_->setSheet(std::nullopt);
}

}  // namespace quillmar::ideadesk
