/*
 * Carries captured audio from a device thread to the mixer without making that thread wait. The
 * device side copies blocks into a ring of slots and signals an eventfd; the worker empties the
 * ring, checks each slot against a running timeline, resamples if needed and pushes the result.
 * The two counters hand slots back and forth, so neither side touches a slot the other owns. A
 * failure on either side fires the shared fault and ends delivery for good. Finishing must come
 * after the last receive.
 */
#include "routing/LoopInputStream3.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "core/Failure.h"
#include "core/HostTime.h"
#include "routing/LoopMixer3.h"

namespace quillmar::routing {

namespace {

// Host-time length of `frames` at `rate`.
std::uint64_t span(std::int64_t frames, double rate) noexcept {
    // For example, 1024 frames at 48000 Hz last 21333333 ns.
    return static_cast<std::uint64_t>(std::llround(static_cast<double>(frames) * 1e9 / rate));
}

// Keeps the order of the sources: position i in the channels, slot buffers and output planes
// belongs to source i throughout.
std::vector<int> channelsOf(const std::vector<LoopSource3>& sources, int nativeCount) {
    if (sources.empty() || sources.size() > LoopInputStream3::maxSources) throw Failure::invalid();
    std::vector<int> channels;
    std::unordered_set<std::int64_t> seen;
    for (const auto& s : sources) {
        if (s.kind != LoopSource3::Kind::input && s.kind != LoopSource3::Kind::interface) throw Failure::invalid();
        if (s.index < 0 || s.index >= nativeCount || !seen.insert(s.index).second) throw Failure::invalid();
        channels.push_back(static_cast<int>(s.index));
    }
    return channels;
}

}  // namespace

// A missing mixer becomes an empty push, which the other constructor refuses.
LoopInputStream3::LoopInputStream3(std::vector<LoopSource3> sources, int nativeCount, double rate,
                                   std::shared_ptr<LoopMixer3> mixer, std::shared_ptr<LoopFault3> signal,
                                   Clock clock)
    : LoopInputStream3(std::move(sources), nativeCount, rate,
                       mixer ? Push([mixer](const LoopSource3& source, std::uint64_t host,
                                            std::span<const float> samples) { mixer->push(source, host, samples); })
                             : Push(),
                       std::move(signal), std::move(clock)) {}

LoopInputStream3::LoopInputStream3(std::vector<LoopSource3> sources, int nativeCount, double rate, Push push,
                                   std::shared_ptr<LoopFault3> signal, Clock clock)
    : signal_(std::move(signal)), push_(std::move(push)), clock_(clock ? std::move(clock) : Clock(hostTime)),
      sources_(std::move(sources)), nativeCount_(nativeCount), rate_(rate) {
    if (!signal_ || !push_ || nativeCount < 1) throw Failure::invalid();
    if (!(rate >= lowestRate && rate <= highestRate)) throw Failure::invalid();
    channels_ = channelsOf(sources_, nativeCount);
    const std::size_t n = sources_.size();
    try {
        output_.assign(n * outputCapacity, 0.0f);
        outputPlanes_.resize(n);
        for (std::size_t i = 0; i < n; ++i) outputPlanes_[i] = output_.data() + i * outputCapacity;
        inputPlanes_.resize(n);
        for (auto& slot : slots_) slot.buffer.assign(n * slotFrames, 0.0f);
        // Audio already at 48 kHz gets no converter and is copied straight through.
        if (rate != outputRate) converter_.emplace(rate, outputRate, int(n), platform::Quality::high);
    } catch (const Failure&) {
        throw Failure::invalid();
    } catch (const std::bad_alloc&) {
        throw Failure::invalid();
    }
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) throw Failure::invalid();
    try {
        // The worker starts last, when all it reads is in place. The destructor does not run after
        // a constructor throws, so the descriptor has to be closed here.
        worker_ = std::thread([this] { work(); });
    } catch (...) {
        ::close(wake_);
        throw Failure::invalid();
    }
}

LoopInputStream3::~LoopInputStream3() {
    finish();
    if (wake_ >= 0) ::close(wake_);
}

int LoopInputStream3::receive(std::int64_t time, std::uint32_t frames, const platform::AudioPlane* planes,
                              std::size_t count) noexcept {
    if (frames == 0) return 0;
    // Failure is sticky: after one bad block, or a fault fired by another device of the run, later
    // blocks are refused.
    if (inputFailed_.load(std::memory_order_relaxed) || signal_->fired()) return failed;

    auto fail = [this] {
        inputFailed_.store(true, std::memory_order_relaxed);
        signal_->fire();
        return failed;
    };
    if (planes == nullptr || count != static_cast<std::size_t>(nativeCount_)) return fail();
    // Only the selected planes are checked, since no others are read.
    for (int c : channels_) {
        const auto& plane = planes[c];
        if (plane.data == nullptr || plane.size < std::size_t(frames) * sizeof(float)) return fail();
    }

    const std::uint64_t length = span(frames, rate_);
    std::uint64_t first;
    // A block without a time continues where the last one ended. If it is the first, it is taken
    // to have just ended now. The floor of 1 keeps the host time off 0, which both nextHost_ and
    // origin_ use for unset.
    if (time > 0) first = static_cast<std::uint64_t>(time);
    else if (nextHost_ != 0) first = nextHost_;
    else {
        const std::uint64_t now = clock_();
        first = now > length ? now - length : 1;
    }
    nextHost_ = first + length;

    // A long block is split over slots: 2500 frames become 1024, 1024 and 452. Each piece's time
    // is computed from the block's start, so rounding does not add up.
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t piece = std::min(slotFrames, frames - done);
        // No free slot means the worker is a whole ring behind, 65536 frames when slots are full.
        // That fails the run rather than overwrite audio. The acquire pairs with the release in
        // drain, so the worker is done with the slot.
        if (available_.load(std::memory_order_acquire) <= 0) return fail();
        Slot& slot = slots_[write_];
        for (std::size_t i = 0; i < channels_.size(); ++i)
            std::memcpy(slot.buffer.data() + i * slotFrames, planes[channels_[i]].data + done, piece * sizeof(float));
        slot.host = first + span(done, rate_);
        slot.frames = piece;
        write_ = (write_ + 1) % slotCount;
        available_.fetch_sub(1, std::memory_order_relaxed);
        // The release publishes the slot's contents; raising the count before filling the slot
        // would let the worker read stale audio.
        pending_.fetch_add(1, std::memory_order_release);
        done += piece;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
    return 0;
}

void LoopInputStream3::work() {
    pollfd wait{};
    for (;;) {
        std::uint64_t count = 0;
        // The eventfd is non-blocking for the device thread's sake; the worker sleeps in poll.
        if (::read(wake_, &count, sizeof count) < 0 && errno == EAGAIN) {
            // finish sets this flag before it writes the eventfd, so a stop that comes just after
            // this test still wakes the poll.
            if (stopping_.load()) break;
            wait = {wake_, POLLIN, 0};
            ::poll(&wait, 1, -1);
            continue;
        }
        drain();
        if (stopping_.load()) break;
    }
    // Takes slots published since the last pass; then the converter's held-back tail is flushed,
    // unless delivery was interrupted or nothing came in.
    drain();
    if (!interrupted_ && inputFrames_ > 0 && converter_) convert(nullptr);
}

void LoopInputStream3::drain() {
    while (pending_.load(std::memory_order_acquire) > 0) {
        Slot& slot = slots_[read_];
        // After an interruption slots are still released, only unprocessed, so the loop can end.
        if (!interrupted_) process(slot);
        read_ = (read_ + 1) % slotCount;
        pending_.fetch_sub(1, std::memory_order_relaxed);
        available_.fetch_add(1, std::memory_order_release);
    }
}

void LoopInputStream3::process(Slot& slot) {
    const std::uint64_t h = slot.host;
    if (origin_ == 0) origin_ = h;
    const std::uint64_t expected = origin_ + span(inputFrames_, rate_);
    // The unsigned difference wraps and the cast makes it signed: positive for a late slot,
    // negative for an early one.
    const std::int64_t off = static_cast<std::int64_t>(h - expected);
    const std::uint64_t distance = off < 0 ? std::uint64_t(-off) : std::uint64_t(off);
    if (distance > std::uint64_t(toleranceNs)) {
        // The old timeline's tail must leave under the old origin, before the counts are reset.
        // The flush can itself interrupt, hence the test after it.
        if (converter_ && inputFrames_ > 0) convert(nullptr);
        if (interrupted_) return;
        // A slot this early would overlap audio already counted, so the stream ends instead of
        // restarting.
        if (off < 0) {
            interrupt();
            return;
        }
        // A gap: the stream's timeline starts again here (the flush left a fresh converter), and the
        // mixer leaves the gap silent.
        inputFrames_ = 0;
        outputFrames_ = 0;
        // Between one output frame, 20833 ns, and the tolerance the origin shifts: a slot 100000
        // ns late moves it by 100000 ns.
        origin_ = h;
    } else if (distance > span(1, outputRate)) {
        // Small drifts move the timeline instead of breaking it.
        const std::uint64_t consumed = span(inputFrames_, rate_);
        if (h > consumed) origin_ = h - consumed;
    }
    inputFrames_ += slot.frames;
    if (converter_) convert(&slot);
    else {
        for (std::size_t i = 0; i < sources_.size(); ++i)
            std::memcpy(outputPlanes_[i], slot.buffer.data() + i * slotFrames, slot.frames * sizeof(float));
        deliver(slot.frames);
    }
}

// Feeds one slot, or with null drains the converter, and delivers whenever output appears. One
// slot can take several rounds, as the converter may leave input unused or fill the output. At
// 8000 Hz, 1024 frames grow to about 6144, within the 8192 of one round.
void LoopInputStream3::convert(const Slot* slot) {
    std::size_t offset = 0;
    const std::size_t frames = slot ? slot->frames : 0;
    for (;;) {
        std::size_t made = 0, used = 0;
        try {
            if (slot) {
                for (std::size_t i = 0; i < sources_.size(); ++i)
                    inputPlanes_[i] = slot->buffer.data() + i * slotFrames + offset;
                made = converter_->process(inputPlanes_.data(), frames - offset, used, outputPlanes_.data(),
                                           outputCapacity);
                offset += used;
            } else {
                made = converter_->drain(outputPlanes_.data(), outputCapacity);
            }
        } catch (...) {
            interrupt();
            return;
        }
        if (made == 0 && (slot == nullptr || used == 0)) break;
        if (made > 0) {
            deliver(made);
            if (interrupted_) return;
        }
        // More may come only while input is left or the output was filled.
        if (slot && offset >= frames && made < outputCapacity) break;
    }
    // A drained converter takes no more input; the next audio needs a fresh one.
    if (!slot) resetConverter();
}

void LoopInputStream3::deliver(std::size_t frames) {
    // The time follows from frames delivered: with an origin of 1000000000 and 48000 frames out,
    // the next block is stamped 2000000000.
    const std::uint64_t host = origin_ + span(outputFrames_, outputRate);
    // Host times must strictly increase across all blocks, restarts included.
    if (host <= lastHost_) {
        interrupt();
        return;
    }
    lastHost_ = host;
    for (std::size_t i = 0; i < sources_.size(); ++i) push_(sources_[i], host, {outputPlanes_[i], frames});
    outputFrames_ += static_cast<std::int64_t>(frames);
}

void LoopInputStream3::interrupt() {
    interrupted_ = true;
    signal_->fire();
}

void LoopInputStream3::resetConverter() {
    try {
        converter_.emplace(rate_, outputRate, int(sources_.size()), platform::Quality::high);
    } catch (...) {
        interrupt();
    }
}

void LoopInputStream3::finish() {
    if (finished_.exchange(true)) return;
    if (!worker_.joinable()) return;
    // The worker cannot join itself, and returning would let it run on in a destroyed object.
    if (worker_.get_id() == std::this_thread::get_id()) std::terminate();
    stopping_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
    worker_.join();
}

}  // namespace quillmar::routing
