#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Bytes.h"

namespace quillmar::editors {

// The player of one note audition. The system one is `devices::Preview3`; tests hand in their own.
// `ready` runs on the main thread: no message once playing began, else the reason it could not.
class NotePreview3 {
public:
    using Ready = std::function<void(std::optional<std::string> message)>;

    virtual ~NotePreview3() = default;
    virtual void run(Bytes wav, double from, double length, float level, std::string device, Ready ready) = 0;
    // For good: nothing is reported after it.
    virtual void stop() = 0;

    using Maker = std::function<std::unique_ptr<NotePreview3>()>;
    // A new `devices::Preview3` per audition, with no finished callback.
    static Maker system();
};

}  // namespace quillmar::editors
