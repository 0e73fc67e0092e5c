/*
 * Maps beats to seconds and back through two running tables, beats_ and times_, built once by the
 * constructor. seconds and beat each look up the bar by binary search in their own table and then
 * solve the position inside it, so the two formulas must stay exact inverses.
 */
#include "document/BeatClock3.h"

#include <algorithm>
#include <cmath>

namespace quillmar::document {

namespace {
// A steady bar needs its own formula because the ramp formulas divide by the tempo difference.
bool steady(const Bar3& bar) { return std::abs(bar.endBPM - bar.bpm) < BeatClock3::steadyRamp; }
}  // namespace

BeatClock3::BeatClock3(Shared<std::vector<Bar3>> bars) : bars_(std::move(bars)) {
    beats_.reserve(bars_->size() + 1);
    times_.reserve(bars_->size() + 1);
    beats_.push_back(0);
    times_.push_back(0);
    for (const Bar3& bar : *bars_) {
        double g = bar.length();
        beats_.push_back(beats_.back() + g);
        double s;
        if (steady(bar)) {
            s = g * 60 / bar.bpm;
        } else {
            // A four-beat bar from 60 to 120 BPM lasts 240 / 60 * ln 2, about 2.77 s.
            double delta = bar.endBPM - bar.bpm;
            // log1p keeps gentle ramps as accurate as steady bars.
            s = (g * 60 / delta) * std::log1p(delta / bar.bpm);
        }
        times_.push_back(times_.back() + s);
    }
}

double BeatClock3::elapsed(const Bar3& bar, double x) {
    if (steady(bar)) return x * 60 / bar.bpm;
    double g = bar.length();
    double delta = bar.endBPM - bar.bpm;
    return std::log1p(x * delta / (bar.bpm * g)) * (g * 60 / delta);
}

std::size_t BeatClock3::index(const std::vector<double>& table, double v) const {
    if (bars_->empty()) return 0;
    std::size_t lo = 0;
    std::size_t hi = table.size() - 1;
    while (lo < hi) {
        // Rounding up makes lo = mid advance; rounding down would loop forever when hi is lo + 1.
        std::size_t mid = (lo + hi + 1) / 2;
        if (v >= table[mid]) lo = mid;
        else hi = mid - 1;
    }
    // The table's last entry is the end of the piece, not a bar.
    return std::min(lo, bars_->size() - 1);
}

double BeatClock3::seconds(double x) const {
    if (x <= 0 || bars_->empty()) return 0;
    if (x >= beats_.back()) return times_.back();
    std::size_t i = index(beats_, x);
    return times_[i] + elapsed((*bars_)[i], x - beats_[i]);
}

double BeatClock3::beat(double t) const {
    if (t <= 0 || bars_->empty()) return 0;
    if (t >= times_.back()) return beats_.back();
    std::size_t i = index(times_, t);
    const Bar3& bar = (*bars_)[i];
    double u = t - times_[i];
    if (steady(bar)) return beats_[i] + bar.bpm * u / 60;
    double k = (bar.endBPM - bar.bpm) / bar.length();
    // expm1 for the same reason as log1p above.
    return beats_[i] + bar.bpm * std::expm1(u * k / 60) / k;
}

}  // namespace quillmar::document
