#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

#include "document/Opus.h"

namespace quillmar::window {

// The window's pattern-draft store, behind a seam: the store lives in the pattern library, whose views the
// window must not link, so the program's entry installs a factory that makes it. Without one the window
// has no store and opening the workspace only shows it.
struct PatternDrafts3 {
    std::shared_ptr<QObject> store;  // what QML binds to (`patterns`)
    std::function<void(const document::Opus& project, std::int64_t bar)> load;
    std::function<void()> flush;
};

using PatternDraftsFactory3 = std::function<PatternDrafts3()>;
void setPatternDraftsFactory(PatternDraftsFactory3 factory);
PatternDrafts3 makePatternDrafts();

}  // namespace quillmar::window
