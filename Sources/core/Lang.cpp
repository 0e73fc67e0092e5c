/*
 * Keeps the language choice in one process-wide atomic flag; relaxed order suffices because it
 * guards no other data.
 */
#include "core/Lang.h"

#include <atomic>

namespace quillmar {

namespace {
std::atomic<bool> englishFlag{false};
}

bool Lang::english() noexcept { return englishFlag.load(std::memory_order_relaxed); }

void Lang::setEnglish(bool english) noexcept { englishFlag.store(english, std::memory_order_relaxed); }

}  // namespace quillmar
