#include "engine/Render3.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Cancel.h"
#include "core/Denormals.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "document/BeatClock3.h"
#include "engine/Attack3.h"
#include "engine/Bank3.h"
#include "engine/Channel3.h"
#include "engine/RenderCrew.h"
#include "engine/MasterChain.h"
#include "engine/RemixPackage3.h"
#include "engine/Return3.h"

namespace quillmar::engine::Render3 {

namespace {

constexpr double progressStart = 0.04;
constexpr double progressSpan = 0.84;
constexpr double progressStep = 0.01;
const char* const missingTrack = "分轨不存在，或工程长度无效";
const char* const destinationTaken = "输出目录已存在，请指定新目录";

std::int64_t roundFrames(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * rate)); }

bool hasEnabledClip(const document::Part3& part) {
    return std::any_of(part.clips->begin(), part.clips->end(), [](const document::Clip3& c) { return c.enabled; });
}

// Moves the block [x, x + n) of the mix into the package as file `index` and adds it to the block's
// premaster sum; the mix arrays are cleared there, so each file holds only its own piece.
void capture(RemixPackage3& package, std::span<float> sum, std::size_t index, std::int64_t x, std::size_t n,
             std::vector<float>& left, std::vector<float>& right) {
    float* l = left.data() + x;
    float* r = right.data() + x;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(l[i]) || !std::isfinite(r[i])) throw Failure::invalid();
        package.block[2 * i] = l[i];
        package.block[2 * i + 1] = r[i];
        sum[2 * i] += l[i];
        sum[2 * i + 1] += r[i];
        l[i] = 0;
        r[i] = 0;
    }
    package.write(index, package.block, n);
}

void restore(RemixPackage3& package, std::span<float> sum, std::int64_t x, std::size_t n, std::vector<float>& left,
             std::vector<float>& right) {
    package.write(package.premaster(), sum, n);
    for (std::size_t i = 0; i < n; ++i) {
        left[x + i] = sum[2 * i];
        right[x + i] = sum[2 * i + 1];
    }
    std::fill(sum.begin(), sum.begin() + static_cast<std::ptrdiff_t>(2 * n), 0.0f);
}

std::filesystem::path trimmed(const std::filesystem::path& path) {
    std::string p = path.native();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Anything at the path, a dangling link included.
bool occupied(const std::filesystem::path& path) {
    struct stat st;
    return Files3::exists(path) || ::lstat(path.c_str(), &st) == 0;
}

// A return without a convolution runs its hall sample after sample: the longest job of a block, which
// would set the pace of every round. With cores to spare it runs on a thread of its own beside the
// rounds instead: it takes each block's sends once they are mixed, up to `places` blocks ahead of the
// mix taking in its output, and the mix waits only when it catches up.
class HallLane {
public:
    static constexpr std::int64_t places = Return3::kept;

    HallLane(Return3& ret, std::int64_t blocks, std::function<std::pair<std::int64_t, std::size_t>(std::int64_t)> span)
        : ret_(ret), blocks_(blocks), span_(std::move(span)) {
        for (auto& s : sends_) s.assign(Return3::block, 0.0f);
        thread_ = std::jthread([this] { run(); });
    }
    ~HallLane() {
        stopping_.store(true, std::memory_order_release);
        ring();
    }
    HallLane(const HallLane&) = delete;
    HallLane& operator=(const HallLane&) = delete;

    const Return3* of() const noexcept { return &ret_; }
    // The send buffer the mix of block b adds into, once the lane has taken the block there before.
    float* sends(std::int64_t b) {
        awaitMade(b - places);
        return sends_[static_cast<std::size_t>(b % places)].data();
    }
    void mixed(std::int64_t b) {
        mixed_.store(b + 1, std::memory_order_release);
        ring();
    }
    // Waits until block b's output is made.
    void awaitMade(std::int64_t b) {
        for (std::int64_t seen = made_.load(std::memory_order_acquire); seen <= b;
             seen = made_.load(std::memory_order_acquire))
            made_.wait(seen, std::memory_order_acquire);
    }
    void taken(std::int64_t b) {
        taken_.store(b + 1, std::memory_order_release);
        ring();
    }

private:
    void ring() {
        bell_.fetch_add(1, std::memory_order_acq_rel);
        bell_.notify_one();
    }
    void run() {
        for (std::int64_t c = 0; c < blocks_; ++c) {
            for (;;) {
                const std::uint32_t bell = bell_.load(std::memory_order_acquire);
                if (stopping_.load(std::memory_order_acquire)) return;
                if (mixed_.load(std::memory_order_acquire) > c && taken_.load(std::memory_order_acquire) > c - places)
                    break;
                bell_.wait(bell, std::memory_order_acquire);
            }
            std::vector<float>& send = sends_[static_cast<std::size_t>(c % places)];
            std::copy(send.begin(), send.end(), ret_.send());
            std::fill(send.begin(), send.end(), 0.0f);
            const auto [x, n] = span_(c);
            ret_.prepare(static_cast<std::uint64_t>(c), x, n);
            made_.store(c + 1, std::memory_order_release);
            made_.notify_all();
        }
    }

    Return3& ret_;
    const std::int64_t blocks_;
    const std::function<std::pair<std::int64_t, std::size_t>(std::int64_t)> span_;
    std::array<std::vector<float>, places> sends_;  // by block number modulo `places`
    alignas(64) std::atomic<std::int64_t> mixed_{0};  // blocks whose sends are in
    alignas(64) std::atomic<std::int64_t> made_{0};   // blocks whose output is made
    alignas(64) std::atomic<std::int64_t> taken_{0};  // blocks whose output is in the mix
    std::atomic<std::uint32_t> bell_{0};             // rung at every change the lane waits for
    std::atomic<bool> stopping_{false};
    std::jthread thread_;  // last: it ends before the rest goes
};

// A stem's premaster, the length of the render: in memory, or in an unnamed file in a folder, mapped, of
// which only the stretch the render still works on stays in memory: what it is done with is given back
// (`release`), and the system writes it out and reads it again when the file is delivered.
class Premaster {
public:
    Premaster(std::size_t frames, const std::optional<std::filesystem::path>& folder) : frames_(frames) {
        if (!folder) {
            memory_.assign(2 * frames, 0.0f);
            data_ = memory_.data();
            return;
        }
        int fd = ::open(folder->c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            std::string name = (*folder / ".premaster-XXXXXX").native();
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0) ::unlink(name.c_str());
        }
        if (fd < 0) throw SystemFailure::of("无法写入文件", *folder, errno);
        bytes_ = 2 * frames * sizeof(float);
        // The blocks are had up front: a full disk is an error here, never a fault in the middle of a render.
        int made = ::fallocate(fd, 0, 0, static_cast<off_t>(bytes_));
        if (made != 0 && (errno == EOPNOTSUPP || errno == ENOSYS)) made = ::ftruncate(fd, static_cast<off_t>(bytes_));
        void* p = made == 0 ? ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        const int e = errno;
        ::close(fd);
        if (p == MAP_FAILED) throw SystemFailure::of("无法写入文件", *folder, e);
        data_ = static_cast<float*>(p);
    }
    ~Premaster() {
        if (bytes_) ::munmap(data_, bytes_);
    }
    Premaster(const Premaster&) = delete;
    Premaster& operator=(const Premaster&) = delete;

    std::span<float> left() const noexcept { return {data_, frames_}; }
    std::span<float> right() const noexcept { return {data_ + frames_, frames_}; }

    // Drops from memory the frames before `upto` that nothing touches until they are read again; a file's
    // pages keep what they hold, so a later read finds it. In memory nothing goes.
    void release(std::size_t upto) noexcept {
        constexpr std::size_t step = 65'536;  // frames: not a call for every block
        upto = std::min(upto, frames_);
        if (!bytes_ || (upto < released_ + step && upto < frames_)) return;
        static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        for (float* channel : {data_, data_ + frames_}) {
            // From the page the last call stopped before: all of it lies behind `upto` by now.
            const auto from = reinterpret_cast<std::uintptr_t>(channel + released_) / page * page;
            const auto to = reinterpret_cast<std::uintptr_t>(channel + upto) / page * page;
            if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        }
        released_ = upto;
    }
    // From the start again, for a second pass over the whole.
    void rewind() noexcept { released_ = 0; }

private:
    std::size_t frames_;
    std::size_t released_ = 0;  // frames given back
    std::vector<float> memory_;
    float* data_ = nullptr;
    std::size_t bytes_ = 0;  // of the mapping
};

// One stem of a render: its track's channel, whose block the mix adds too, and its own returns and
// master chain, which run a round behind the mix on what the channel gave.
struct StemBus {
    // The returns share the responses of the mix's, `a` and `b`.
    StemBus(const document::Opus& project, const document::BeatClock3& clock, const Return3& a, const Return3& b,
            std::size_t frames, const std::optional<std::filesystem::path>& scratch)
        : returnA(project.halls[0], a, *project.rooms, clock),
          returnB(project.halls[1], b, {}, clock),
          premaster(frames, scratch),
          master(project.master, premaster.left(), premaster.right()) {
        for (auto& pair : sends)
            for (auto& s : pair) s.assign(block, 0.0f);
        for (auto& slot : given)
            for (auto& s : slot) s.assign(block, 0.0f);
    }

    // The channel's block as it is added to a silent mix: left, right, send A, send B.
    std::array<float*, 4> take(std::int64_t b) {
        auto& slot = given[static_cast<std::size_t>(b % 2)];
        for (auto& s : slot) std::fill(s.begin(), s.end(), 0.0f);
        return {slot[0].data(), slot[1].data(), slot[2].data(), slot[3].data()};
    }
    std::vector<float>& sendOf(const Return3* ret, std::int64_t b) {
        return sends[ret == &returnA ? 0 : 1][static_cast<std::size_t>(b % 2)];
    }
    // Adds the block the channel gave into the premaster and the sends, as a solo render's mix does.
    void mix(std::int64_t b, std::int64_t x, std::size_t n) {
        if (!channel) return;
        const auto& slot = given[static_cast<std::size_t>(b % 2)];
        std::span<float> l = premaster.left().subspan(static_cast<std::size_t>(x), n);
        std::span<float> r = premaster.right().subspan(static_cast<std::size_t>(x), n);
        float* a = sendOf(&returnA, b).data();
        float* s = sendOf(&returnB, b).data();
        for (std::size_t i = 0; i < n; ++i) {
            l[i] += slot[0][i];
            r[i] += slot[1][i];
            a[i] += slot[2][i];
            s[i] += slot[3][i];
        }
    }

    Channel3* channel = nullptr;  // none for a track without anything to play
    const Channel3* key = nullptr;
    bool inMix = false;  // the mix adds the channel's block as well
    Return3 returnA;
    Return3 returnB;
    Premaster premaster;
    MasterStream master;
    std::array<std::array<std::vector<float>, 2>, 2> sends;  // by return and block number modulo 2
    std::array<std::array<std::vector<float>, 4>, 2> given;  // the channel's blocks, by number modulo 2
    std::size_t finished = 0;                                // frames of the premaster that are final
};

}  // namespace

std::int64_t frameCount(double duration, double tail) {
    if (!(std::isfinite(tail) && tail >= 0 && tail <= maxTail)) throw OpusError("尾音需在 0–12 秒内");
    if (!(duration > 0 && duration + tail <= maxSeconds)) throw OpusError("含尾音的总时长需在 15 分钟内");
    return std::min(roundFrames(duration) + roundFrames(tail), maxFrames);
}

namespace {

Bounce3 render(const document::Opus& opus, std::optional<Uuid> solo, double tail,
               const std::optional<std::filesystem::path>& directory, const Progress& progress, std::stop_token stop,
               unsigned threads, bool streamed, const std::vector<Uuid>& stems = {},
               const std::optional<std::filesystem::path>& scratch = std::nullopt, const StemSink& deliver = {}) {
    DenormalGuard flush;
    const document::Opus project = opus.checked();
    const document::BeatClock3 clock(project.bars);
    const double duration = clock.times().back();
    const std::int64_t frames = frameCount(duration, tail);
    const std::int64_t songFrames = roundFrames(duration);
    // With a tail, notes and clips stop at the song's end and only their releases ring on.
    const std::int64_t until = frames > songFrames ? songFrames : unlimited;
    if (frames < 1) throw OpusError(missingTrack);
    const std::vector<document::Part3>& parts = *project.parts;
    if (solo && std::none_of(parts.begin(), parts.end(), [&](const document::Part3& p) { return p.id == *solo; }))
        throw OpusError(missingTrack);
    std::vector<std::size_t> stemTracks;
    for (const Uuid& id : stems) {
        const auto found = std::find_if(parts.begin(), parts.end(), [&](const document::Part3& p) { return p.id == id; });
        if (found == parts.end()) throw OpusError(missingTrack);
        const auto k = static_cast<std::size_t>(found - parts.begin());
        if (std::find(stemTracks.begin(), stemTracks.end(), k) != stemTracks.end()) throw Failure::invalid();
        stemTracks.push_back(k);
    }
    if (!stems.empty() && (solo || directory || !streamed)) throw Failure::invalid();

    checkCancel(stop);
    if (progress) progress(0);

    Bank3 bank(stop);
    Return3 returnA(project.halls[0], project.impulses[0], *project.rooms, clock, bank);
    Return3 returnB(project.halls[1], project.impulses[1], {}, clock, bank);

    const bool anySolo = std::any_of(parts.begin(), parts.end(), [](const document::Part3& p) { return p.solo; });
    std::vector<bool> sounds(parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const document::Part3& p = parts[k];
        sounds[k] = solo ? p.id == *solo : !p.mute && (!anySolo || p.solo);
    }
    std::unordered_set<Uuid> keys;
    for (std::size_t k = 0; k < parts.size(); ++k)
        if (sounds[k] && parts[k].ducking > 0 && parts[k].sidechain) keys.insert(*parts[k].sidechain);

    std::int64_t budget = Attack3::budget;
    std::vector<std::unique_ptr<Channel3>> channels;
    std::vector<Channel3*> channelOf(parts.size(), nullptr);  // by track
    std::vector<std::int64_t> attacks(parts.size(), 0);       // the note attacks of each track built
    const auto plays = [](const document::Part3& p) { return !p.notes->empty() || hasEnabledClip(p) || p.au; };
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const document::Part3& p = parts[k];
        if (!sounds[k] && !keys.contains(p.id)) continue;
        checkCancel(stop);
        if (!plays(p)) continue;
        const std::int64_t before = budget;
        channels.push_back(std::make_unique<Channel3>(p, clock, bank, sounds[k], budget, until, stop));
        channelOf[k] = channels.back().get();
        attacks[k] = before - budget;
    }
    std::unordered_map<Uuid, const Channel3*> byId;
    std::vector<Channel3*> mixed;
    for (const auto& channel : channels) {
        byId.emplace(channel->part().id, channel.get());
        if (channel->audible()) mixed.push_back(channel.get());
    }
    // A stem sounds its track alone and builds the key it ducks to, as a render with the track as `solo`
    // does; what the mix did not build is built once here, after the mix's own.
    std::vector<std::vector<std::size_t>> stemParts;  // each stem's tracks, in list order
    for (std::size_t k : stemTracks) {
        std::vector<std::size_t> own;
        const document::Part3& p = parts[k];
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (i == k || (p.ducking > 0 && p.sidechain && parts[i].id == *p.sidechain)) own.push_back(i);
        stemParts.push_back(std::move(own));
    }
    for (const auto& own : stemParts)
        for (std::size_t i : own) {
            if (channelOf[i] || !plays(parts[i])) continue;
            checkCancel(stop);
            std::int64_t alone = Attack3::budget;
            channels.push_back(std::make_unique<Channel3>(parts[i], clock, bank, false, alone, until, stop));
            channelOf[i] = channels.back().get();
            attacks[i] = Attack3::budget - alone;
        }
    for (const auto& own : stemParts) {
        std::int64_t left = Attack3::budget;
        for (std::size_t i : own) left -= attacks[i];
        if (left < 0) throw OpusError(Attack3::overBudget);
    }
    std::vector<const Channel3*> keyOf(mixed.size(), nullptr);
    for (std::size_t j = 0; j < mixed.size(); ++j) {
        const auto& sidechain = mixed[j]->part().sidechain;
        if (!sidechain) continue;
        auto found = byId.find(*sidechain);
        if (found != byId.end()) keyOf[j] = found->second;
    }

    std::unique_ptr<RemixPackage3> package;
    if (directory) package = std::make_unique<RemixPackage3>(*directory, project, mixed, frames, tail);

    std::vector<float> left(static_cast<std::size_t>(frames), 0.0f);
    std::vector<float> right(static_cast<std::size_t>(frames), 0.0f);
    MasterStream master(project.master, left, right);
    std::size_t finished = 0;  // frames of the mix that are final, which the master may take
    if (progress) progress(progressStart);

    double reported = progressStart;
    const auto report = [&] {
        const double p = static_cast<double>(finished) * progressSpan / static_cast<double>(frames) + progressStart;
        if (progress && p - reported >= progressStep) {
            progress(p);
            reported = p;
        }
    };
    // The premaster sums of the blocks in flight, by block number: from a block's mix to its returns'.
    std::array<std::vector<float>, 8> sums;
    if (package)
        for (auto& sum : sums) sum.assign(2 * block, 0.0f);
    const auto sumOf = [&](std::int64_t x) -> std::span<float> {
        return sums[static_cast<std::size_t>(x / static_cast<std::int64_t>(block)) % sums.size()];
    };
    // The block's returns and everything after them in the mix, once the returns have made it.
    const auto complete = [&](std::int64_t x, std::size_t n, const auto& addReturn) {
        addReturn(returnA);
        if (package) capture(*package, sumOf(x), mixed.size(), x, n, left, right);
        addReturn(returnB);
        if (package) {
            capture(*package, sumOf(x), mixed.size() + 1, x, n, left, right);
            restore(*package, sumOf(x), x, n, left, right);
        }
        finished = static_cast<std::size_t>(x) + n;
    };
    const auto mixBlock = [&](std::int64_t x, std::size_t n) {
        for (std::size_t j = 0; j < mixed.size(); ++j) {
            mixed[j]->mix(x, keyOf[j], left, right, returnA.send(), returnB.send());
            if (package) capture(*package, sumOf(x), j, x, n, left, right);
        }
    };
    const auto blocks = static_cast<std::int64_t>((frames + static_cast<std::int64_t>(block) - 1) /
                                                  static_cast<std::int64_t>(block));
    const auto at = [&](std::int64_t b) { return b * static_cast<std::int64_t>(block); };
    const auto length = [&](std::int64_t b) {
        return static_cast<std::size_t>(std::min<std::int64_t>(frames - at(b), block));
    };
    Return3* const returns[] = {&returnB, &returnA};
    std::vector<Return3*> convolving;
    for (Return3* r : returns)
        if (r->convolves()) convolving.push_back(r);
    // Halls on lanes of their own where there are cores enough for them and the rounds: on fewer the
    // rounds, each a share of the tracks, last longer than a block of a hall anyway.
    const unsigned total = threads ? threads : RenderCrew::cores();
    std::vector<Return3*> laned;
    if (streamed)
        for (Return3* r : {&returnA, &returnB})
            if (!r->convolves() && total >= 6 + 4 * laned.size()) laned.push_back(r);
    std::vector<std::unique_ptr<StemBus>> buses;
    for (std::size_t s = 0; s < stemTracks.size(); ++s) {
        checkCancel(stop);
        auto bus = std::make_unique<StemBus>(project, clock, returnA, returnB, static_cast<std::size_t>(frames), scratch);
        const std::size_t k = stemTracks[s];
        bus->channel = channelOf[k];
        for (std::size_t i : stemParts[s])
            if (i != k || parts[k].sidechain == parts[k].id) bus->key = channelOf[i];
        bus->inMix = bus->channel && bus->channel->audible();
        buses.push_back(std::move(bus));
    }
    std::vector<StemBus*> stemOfMixed(mixed.size(), nullptr);
    for (std::size_t j = 0; j < mixed.size(); ++j)
        for (const auto& bus : buses)
            if (bus->channel == mixed[j]) stemOfMixed[j] = bus.get();
    std::size_t voiceJobs = 0;  // a round's jobs of the tracks' voices
    for (const auto& channel : channels) voiceJobs += std::max<std::size_t>(channel->groups(), 1);
    auto crew = std::make_unique<RenderCrew>(voiceJobs + channels.size() + 4 + convolving.size() * 9 + buses.size() * 6,
                                             total - static_cast<unsigned>(laned.size()));

    if (!streamed) {
        // One block at a time, as the render first did: the tests' reference for the overlapped rounds.
        for (std::int64_t b = 0; b < blocks; ++b) {
            checkCancel(stop);
            crew->run(channels.size(), [&](std::size_t i) { channels[i]->fill(length(b)); });
            mixBlock(at(b), length(b));
            crew->run(2, [&](std::size_t i) { returns[i]->process(at(b), length(b)); });
            complete(at(b), length(b), [&](Return3& r) { r.mixInto(at(b), left, right); });
            report();
        }
    } else {
        // Round r makes the voices of block r. Beside them the tracks with a rig or an equalizer run
        // those on block r − 1, both sides in one job; one job adds the returns of the block whose returns
        // are made and then mixes the block whose tracks are done, track by track, into the mix and a pair
        // of send buffers; the returns prepare the block mixed the round before; a convolution sums the
        // block before that in slices of bins and concludes the one before that; the master takes what
        // the mix finished before the round, and the loudness meter what the master finished before it.
        // Every sum is made in the order of a render one block at a time, on one thread, so the result is
        // the same however many threads took part, and this thread only hands out the rounds.
        const std::int64_t sides =
            std::any_of(channels.begin(), channels.end(), [](const auto& c) { return c->staged(); }) ? 1 : 0;
        const std::int64_t mixLag = sides + 1;                      // from a block's voices to its mix
        // From a block's mix to its returns' output: a convolution takes three rounds; a hall on a lane is
        // given as long, so that it rarely holds up the mix.
        const std::int64_t returnLag = convolving.empty() && laned.empty() ? 2 : 4;
        const std::size_t slices = convolving.empty() ? 0 : std::min<std::size_t>(crew->threads(), 8);
        // A stem takes its channel's block the round after the mix has made it, and runs its returns
        // (without lanes: the stems give the rounds jobs enough) as the mix does.
        const std::int64_t stemLag = mixLag + 1;
        const std::int64_t stemReturnLag = convolving.empty() ? 2 : 4;
        const std::int64_t rounds = blocks + std::max(mixLag + returnLag, buses.empty() ? 0 : stemLag + stemReturnLag);
        std::vector<StemBus*> alone;  // stems of tracks the mix does not add
        for (const auto& bus : buses)
            if (bus->channel && !bus->inMix) alone.push_back(bus.get());
        // The sends of the last two blocks mixed, by return (A, B) and block number modulo 2: a block's
        // are taken by its returns the round after its mix, while the next block is mixed.
        std::array<std::array<std::vector<float>, 2>, 2> sends;
        for (auto& pair : sends)
            for (auto& s : pair) s.assign(block, 0.0f);
        const auto sendOf = [&](const Return3* ret, std::int64_t b) -> std::vector<float>& {
            return sends[ret == &returnA ? 0 : 1][static_cast<std::size_t>(b % 2)];
        };
        std::vector<std::unique_ptr<HallLane>> lanes;
        for (Return3* ret : laned)
            lanes.push_back(std::make_unique<HallLane>(*ret, blocks, [&](std::int64_t b) {
                return std::pair{at(b), length(b)};
            }));
        const auto laneOf = [&](const Return3* ret) -> HallLane* {
            for (const auto& lane : lanes)
                if (lane->of() == ret) return lane.get();
            return nullptr;
        };
        HallLane* const laneA = laneOf(&returnA);
        HallLane* const laneB = laneOf(&returnB);
        std::vector<std::function<void()>> jobs;
        std::vector<Channel3*> busiest;
        jobs.reserve(voiceJobs + channels.size() + 5 + convolving.size() * (slices + 1) + buses.size() * 9);
        const auto number = [](std::int64_t b) { return static_cast<std::uint64_t>(b); };
        const auto real = [&](std::int64_t b) { return b >= 0 && b < blocks; };
        for (std::int64_t r = 0; r < rounds; ++r) {
            checkCancel(stop);
            jobs.clear();
            const std::int64_t mixing = r - mixLag;  // the block mixed in this round
            const std::int64_t done = mixing - returnLag;  // the block whose returns are added
            if (real(mixing - 1))
                for (Return3* ret : returns)
                    if (!laneOf(ret)) jobs.emplace_back([&, ret, b = mixing - 1] {
                        std::vector<float>& send = sendOf(ret, b);
                        std::copy(send.begin(), send.end(), ret->send());
                        std::fill(send.begin(), send.end(), 0.0f);
                        ret->prepare(number(b), at(b), length(b));
                    });
            if (real(done) || real(mixing))
                jobs.emplace_back([&, done, mixing] {
                    if (real(done)) {
                        for (const auto& lane : lanes) lane->awaitMade(done);
                        complete(at(done), length(done), [&](Return3& ret) { ret.mixOut(number(done), left, right); });
                        for (const auto& lane : lanes) lane->taken(done);
                    }
                    if (!real(mixing)) return;
                    float* const a = laneA ? laneA->sends(mixing) : sendOf(&returnA, mixing).data();
                    float* const b = laneB ? laneB->sends(mixing) : sendOf(&returnB, mixing).data();
                    for (std::size_t j = 0; j < mixed.size(); ++j) {
                        if (StemBus* const bus = stemOfMixed[j]) {
                            // Made alone for the stem, then added: the sum a direct mix gives.
                            const std::array<float*, 4> given = bus->take(mixing);
                            mixed[j]->mix(number(mixing), at(mixing), keyOf[j], given);
                            float* const l = left.data() + at(mixing);
                            float* const rr = right.data() + at(mixing);
                            for (std::size_t i = 0; i < length(mixing); ++i) {
                                l[i] += given[0][i];
                                rr[i] += given[1][i];
                                a[i] += given[2][i];
                                b[i] += given[3][i];
                            }
                        } else {
                            mixed[j]->mix(number(mixing), at(mixing), keyOf[j], left, right, a, b);
                        }
                        if (package) capture(*package, sumOf(at(mixing)), j, at(mixing), length(mixing), left, right);
                    }
                    for (const auto& lane : lanes) lane->mixed(mixing);
                });
            if (finished > 0) jobs.emplace_back([&, upto = finished] { master.advance(upto, stop); });
            // The stems: the same stages as the mix's, a round later.
            const std::int64_t stemMixing = r - stemLag;
            const std::int64_t stemDone = stemMixing - stemReturnLag;
            for (const auto& owned : buses) {
                StemBus* const bus = owned.get();
                if (real(stemMixing - 1))
                    for (Return3* ret : {&bus->returnB, &bus->returnA})
                        jobs.emplace_back([&, bus, ret, b = stemMixing - 1] {
                            std::vector<float>& send = bus->sendOf(ret, b);
                            std::copy(send.begin(), send.end(), ret->send());
                            std::fill(send.begin(), send.end(), 0.0f);
                            ret->prepare(number(b), at(b), length(b));
                        });
                if (real(stemDone) || real(stemMixing))
                    jobs.emplace_back([&, bus, stemDone, stemMixing] {
                        if (real(stemDone)) {
                            bus->returnA.mixOut(number(stemDone), bus->premaster.left(), bus->premaster.right());
                            bus->returnB.mixOut(number(stemDone), bus->premaster.left(), bus->premaster.right());
                            bus->finished = static_cast<std::size_t>(at(stemDone)) + length(stemDone);
                        }
                        if (real(stemMixing)) bus->mix(stemMixing, at(stemMixing), length(stemMixing));
                    });
                if (bus->finished > 0) jobs.emplace_back([&, bus, upto = bus->finished] { bus->master.advance(upto, stop); });
                if (const std::size_t measured = bus->master.final(); measured > 0)
                    jobs.emplace_back([&, bus, measured] { bus->master.measure(measured, stop); });
                for (std::size_t i : bus->master.settled())
                    jobs.emplace_back([&, bus, i] { bus->master.part(i, stop); });
                for (Return3* ret : {&bus->returnA, &bus->returnB}) {
                    if (!ret->convolves()) continue;
                    if (real(stemMixing - 2)) jobs.emplace_back([=] { ret->accumulate(number(stemMixing - 2), 0, 1); });
                    if (real(stemMixing - 3)) jobs.emplace_back([=] { ret->conclude(number(stemMixing - 3)); });
                }
            }
            // A round lasts until its last job ends, and threads take jobs in the order given: the longest
            // first (the tracks with the most voices, read while no job runs, a busy track's in groups),
            // the shortest to fill in.
            if (real(r)) {
                busiest.clear();
                for (const auto& channel : channels) busiest.push_back(channel.get());
                std::stable_sort(busiest.begin(), busiest.end(),
                                 [](const Channel3* a, const Channel3* b) { return a->voices() > b->voices(); });
                for (Channel3* c : busiest) {
                    if (c->groups() == 0) {
                        jobs.emplace_back([&, c, r] { c->sound(number(r), length(r)); });
                        continue;
                    }
                    c->begin(number(r), length(r));
                    for (std::size_t g = 0; g < c->groups(); ++g)
                        jobs.emplace_back([&, c, r, g] { c->voices(number(r), g); });
                }
            }
            if (real(mixing))
                for (StemBus* bus : alone)
                    jobs.emplace_back([&, bus, mixing] {
                        bus->channel->mix(number(mixing), at(mixing), bus->key, bus->take(mixing));
                    });
            // Read between rounds, while nothing runs: what the master finished by the end of the last one.
            if (const std::size_t measured = master.final(); measured > 0)
                jobs.emplace_back([&, measured] { master.measure(measured, stop); });
            for (std::size_t i : master.settled()) jobs.emplace_back([&, i] { master.part(i, stop); });
            for (Return3* ret : convolving)
                if (real(mixing - 2))
                    for (std::size_t k = 0; k < slices; ++k)
                        jobs.emplace_back([=] { ret->accumulate(number(mixing - 2), k, slices); });
            for (Return3* ret : convolving)
                if (real(mixing - 3)) jobs.emplace_back([=] { ret->conclude(number(mixing - 3)); });
            if (sides && real(r - 1))
                for (const auto& channel : channels)
                    if (channel->staged())
                        jobs.emplace_back([=, c = channel.get()] { c->sides(number(r - 1)); });
            crew->run(jobs.size(), [&](std::size_t i) { jobs[i](); });
            for (const auto& bus : buses) bus->premaster.release(bus->master.behind());
            report();
        }
    }
    if (package) package->close();
    package.reset();
    channels.clear();

    const Fanout fanout = [&](std::size_t count, const std::function<void(std::size_t)>& job) { crew->run(count, job); };
    const Mastered mastered = streamed ? master.close(fanout, progress, stop)
                                       : finish(project.master, left, right, progress, stop);
    // The stems' masters end together: their limiters, then all their measuring in one fanout, then
    // each stem's result and delivery.
    crew->run(buses.size(), [&](std::size_t s) { buses[s]->master.conclude(stop); });
    std::vector<std::pair<std::size_t, std::size_t>> measuring;  // stem, part
    for (std::size_t s = 0; s < buses.size(); ++s)
        for (std::size_t i : buses[s]->master.remaining()) measuring.emplace_back(s, i);
    crew->run(measuring.size(),
              [&](std::size_t j) { buses[measuring[j].first]->master.part(measuring[j].second, stop); });
    crew->run(buses.size(), [&](std::size_t s) {
        StemBus& bus = *buses[s];
        const auto release = [&bus](std::size_t upto) { bus.premaster.release(upto); };
        bus.premaster.rewind();
        const Mastered m = bus.master.result(stop, release);
        bus.premaster.rewind();
        if (deliver) deliver(Stem{s, bus.premaster.left(), bus.premaster.right(), m.lufs, m.peakDB, release});
    });
    buses.clear();
    crew.reset();
    if (progress) progress(1);
    return Bounce3{std::move(left), std::move(right), mastered.lufs, mastered.peakDB};
}

}  // namespace

Bounce3 bounce(const document::Opus& opus, std::optional<Uuid> solo, double tail,
               const std::optional<std::filesystem::path>& directory, const Progress& progress, std::stop_token stop) {
    return render(opus, solo, tail, directory, progress, std::move(stop), 0, true);
}

Bounce3 bounce(const document::Opus& opus, const std::vector<Uuid>& stems, double tail,
               const std::optional<std::filesystem::path>& scratch, const StemSink& deliver, std::stop_token stop) {
    // Premasters in files cost their writing out; they go there only when they would pass the budget.
    std::optional<std::filesystem::path> files = scratch;
    const double held = static_cast<double>(stems.size()) * 2 * sizeof(float) * rate * (opus.duration() + tail);
    if (held <= static_cast<double>(stemMemory)) files.reset();
    return render(opus, std::nullopt, tail, std::nullopt, {}, std::move(stop), 0, true, stems, files, deliver);
}

namespace testing {

Bounce3 bounce(const document::Opus& opus, const std::vector<Uuid>& stems, unsigned threads,
               const std::optional<std::filesystem::path>& scratch, const StemSink& deliver) {
    return render(opus, std::nullopt, 0, std::nullopt, {}, {}, threads, true, stems, scratch, deliver);
}

Bounce3 bounce(const document::Opus& opus, unsigned threads, const std::optional<std::filesystem::path>& directory,
               bool streamed) {
    return render(opus, std::nullopt, 0, directory, {}, {}, threads, streamed);
}

Bounce3 remix(const document::Opus& opus, const std::filesystem::path& to, double tail, std::stop_token stop,
              const std::function<void()>& beforeMove) {
    const std::filesystem::path target = trimmed(to);
    if (target.empty() || occupied(target)) throw OpusError(destinationTaken);
    std::filesystem::path parent = target.parent_path();
    if (parent.empty()) parent = ".";
    const std::filesystem::path staging = parent / ("Velun-Remixing-" + Uuid::make().text());
    if (::mkdir(staging.c_str(), 0777) != 0) throw SystemFailure::of("无法创建文件夹", staging, errno);
    try {
        Bounce3 result = Render3::bounce(opus, std::nullopt, tail, staging, {}, stop);
        checkCancel(stop);
        if (beforeMove) beforeMove();
        // Never replace what appeared at the destination meanwhile: rename alone would take an empty folder.
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            const int e = errno;
            if (e == EEXIST || e == ENOTEMPTY) throw OpusError(destinationTaken);
            throw SystemFailure::of("无法移动文件夹", staging, e);
        }
        return result;
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
        throw;
    }
}

}  // namespace testing

Bounce3 remix(const document::Opus& opus, const std::filesystem::path& to, double tail, std::stop_token stop) {
    return testing::remix(opus, to, tail, std::move(stop), {});
}

}  // namespace quillmar::engine::Render3
