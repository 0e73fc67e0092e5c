/*
 * Keeps one installed factory for the process and makes pattern-draft bundles whose functions can
 * be called unchecked.
 */
#include "window/PatternDrafts3.h"

#include <utility>

namespace quillmar::window {

namespace {
PatternDraftsFactory3& factory() {
    static PatternDraftsFactory3 installed;
    return installed;
}
}  // namespace

void setPatternDraftsFactory(PatternDraftsFactory3 make) { factory() = std::move(make); }

PatternDrafts3 makePatternDrafts() {
    PatternDrafts3 drafts = factory() ? factory()() : PatternDrafts3{};
    // Empty functions, from a factory or for want of one, become no-ops; `store` may still be
    // null.
    if (!drafts.load) drafts.load = [](const document::Opus&, std::int64_t) {};
    if (!drafts.flush) drafts.flush = [] {};
    return drafts;
}

}  // namespace quillmar::window
