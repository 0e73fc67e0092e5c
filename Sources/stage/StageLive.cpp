#include <mutex>

#include "stage/Studio.h"

namespace quillmar::stage {

void Studio::releaseAll() {
    if (held_.empty() && sustainedMIDI_.empty()) return;
    {
        auto& mix = audio_->mix();
        std::lock_guard guard(mix.lock);
        const std::int64_t now = mix.counter();
        for (const auto& [key, note] : held_) {
            for (const auto& sound : mix.sounds()) {
                if (sound->id == note.id && sound->t != 3 && sound->t != 21) sound->stop = std::min(sound->stop, now);
            }
        }
    }
    sustainedMIDI_.clear();
    setHeld({});
}

}  // namespace quillmar::stage
