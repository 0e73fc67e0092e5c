#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GuitarRig.h"
#include "core/SerialQueue.h"
#include "devices/Tape3.h"
#include "platform/audio/Audio.h"

namespace quillmar::devices {

// Everything one audio take must tear down together: the capture stream on the input device, the
// monitor stream, the tape and the capture lease. It starts on its own serial worker and ends
// asynchronously there; once ended it never starts again.
class Session3 {
public:
    static constexpr const char* queueLabel = "studio.quillmar.capture";

    // Over the process's sound server and the shared lock folder.
    Session3();
    // Over another sound server and lock folder (tests).
    Session3(platform::AudioSystem& system, std::filesystem::path lockFolder);
    // Ends the session and waits for its teardown (unless destroyed on its own worker).
    virtual ~Session3();

    Session3(const Session3&) = delete;
    Session3& operator=(const Session3&) = delete;

    SerialQueue& queue() noexcept { return *queue_; }

    // Starts the take and returns its running tape. `input` is a stored input device id (empty: the
    // default input), `output` one of an output device for the monitor (empty: the default output).
    // Throws `Failure`: the cancellation error once the session ended, the lease's refusal, or the
    // device, format and tape messages. What it built stays until `end`. Runs on `queue` (called from
    // another thread it runs there and waits).
    virtual std::shared_ptr<Tape3> start(std::string_view input, std::vector<int> channels, double duration,
                                         std::int64_t bytes, bool monitor, std::optional<GuitarRig> rig,
                                         bool stereo, std::string_view output);

    // Any thread; returns at once. The streams stop and the lease is released on `queue`.
    void end();
    bool cancelled() const;

private:
    struct Parts;
    std::shared_ptr<Tape3> run(std::string input, std::vector<int> channels, double duration, std::int64_t bytes,
                               bool monitor, std::optional<GuitarRig> rig, bool stereo, std::string output);

    platform::AudioSystem* system_;
    std::filesystem::path lockFolder_;
    std::shared_ptr<Parts> parts_;  // built by `start`, touched on `queue` only
    mutable std::mutex guardLock_;
    bool cancelled_ = false;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace quillmar::devices
