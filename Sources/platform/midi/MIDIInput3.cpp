/*
 * Words error codes for the user, passes change signals to subscribers and holds one process-wide
 * serial queue. A subscription lasts as long as the Entry that subscribe returns; it shares
 * ownership of the state with the signal object, so either may be destroyed first.
 */
#include "platform/midi/MIDIInput3.h"

#include <cerrno>
#include <vector>

namespace quillmar::platform {

std::string midiFailureText(int code) {
    const char* reason = "未知错误";
    // Codes are expected as negated errno values: −EBUSY finds the busy text, while a positive
    // EBUSY ends at the default.
    switch (-code) {
    case ENOENT: reason = "找不到 MIDI 音序器"; break;
    case ENODEV:
    case ENXIO: reason = "MIDI 音序器不可用"; break;
    case EACCES:
    case EPERM: reason = "无权使用 MIDI 音序器"; break;
    case EBUSY: reason = "MIDI 设备正忙"; break;
    case EAGAIN: reason = "MIDI 音序器暂时无响应"; break;
    case EINVAL: reason = "MIDI 端口无效"; break;
    case ENOMEM:
    case ENOSPC: reason = "MIDI 资源不足"; break;
    case EMFILE:
    case ENFILE: reason = "打开的文件过多"; break;
    default: break;
    }
    return std::string("MIDI 连接失败（") + reason + "）";
}

class ChangeSignal3::Entry final : public Subscription3 {
public:
    Entry(std::shared_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    ~Entry() override {
        // Waits for a send on another thread to finish, so the callback is no longer running there
        // afterwards. The order, sending before lock, matches send; reversing it could deadlock.
        std::lock_guard calling(state_->sending);
        std::lock_guard guard(state_->lock);
        state_->subscribers.erase(id_);
    }

private:
    std::shared_ptr<State> state_;
    std::uint64_t id_;
};

ChangeSignal3::ChangeSignal3() : state_(std::make_shared<State>()) {}

std::unique_ptr<Subscription3> ChangeSignal3::subscribe(std::function<void()> signal) {
    std::lock_guard guard(state_->lock);
    const auto id = state_->next++;
    state_->subscribers.emplace(id, std::move(signal));
    return std::make_unique<Entry>(state_, id);
}

void ChangeSignal3::send() {
    std::lock_guard calling(state_->sending);
    // Only ids are collected and each is looked up again before its call, so the map may change in
    // between. A subscriber added meanwhile waits for the next send.
    std::vector<std::uint64_t> ids;
    {
        std::lock_guard guard(state_->lock);
        for (const auto& [id, f] : state_->subscribers) ids.push_back(id);
    }
    for (auto id : ids) {
        std::function<void()> f;
        {
            std::lock_guard guard(state_->lock);
            auto it = state_->subscribers.find(id);
            if (it == state_->subscribers.end()) continue;  // left during an earlier call
            f = it->second;
        }
        // Runs on a copy with lock released, so a callback may itself subscribe.
        f();
    }
}

SerialQueue& midiSetupQueue() {
    static SerialQueue queue("quillmar.midi.setup");
    return queue;
}

}  // namespace quillmar::platform
