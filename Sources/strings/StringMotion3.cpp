/*
 * Keeps the map of sounding voices and signals only once a change is complete, so listeners that
 * read the map back see its final state.
 */
#include "strings/StringMotion3.h"

#include <iterator>

namespace quillmar::strings {

const StringVoice3* StringMotion3::voice(std::int64_t wire) const {
    auto found = voices_.find(wire);
    return found == voices_.end() ? nullptr : &found->second;
}

void StringMotion3::set(std::int64_t wire, const StringVoice3& voice) {
    voices_[wire] = voice;
    emit voicesChanged();
}

void StringMotion3::damp(std::int64_t wire, double at) {
    auto found = voices_.find(wire);
    if (found == voices_.end()) return;
    StringVoice3& v = found->second;
    // The first damping time stands: a voice damped at 2.0 is not prolonged by another call at
    // 2.05.
    if (v.damped || !(v.began <= at && at < v.naturalEnd())) return;
    v.damped = at;
    emit voicesChanged();
}

void StringMotion3::reset() {
    if (voices_.empty()) return;
    voices_.clear();
    emit voicesChanged();
}

void StringMotion3::expire(double at) {
    bool ended = false;
    // Looking before erasing spares listeners a signal when no voice has ended.
    for (const auto& [id, v] : voices_) {
        if (at >= v.end()) ended = true;
    }
    if (!ended) return;
    for (auto it = voices_.begin(); it != voices_.end();) {
        it = it->second.end() > at ? std::next(it) : voices_.erase(it);
    }
    emit voicesChanged();
}

}  // namespace quillmar::strings
