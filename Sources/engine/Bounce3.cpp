#include "engine/Bounce3.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "core/Cancel.h"
#include "core/Failure.h"
#include "engine/RenderCrew.h"
#include "platform/media/Media.h"

namespace quillmar::engine {

namespace {

constexpr std::uint32_t ditherSeed = 0x5F1C3D7A;
constexpr std::size_t conversionFrames = 8192;
constexpr std::int64_t cancelEvery = 65536;
constexpr std::int64_t piecesFrom = 262'144;  // frames from which an encode is shared among threads
constexpr unsigned mostPieces = 8;

void put16(char* at, std::uint32_t v) {
    at[0] = static_cast<char>(v & 0xFF);
    at[1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::size_t headerSize(int bits) { return bits == 32 ? 58 : 44; }

void writeHeader(char* h, std::int64_t frames, int rate, int bits) {
    const bool isFloat = bits == 32;
    const std::uint64_t perFrame = static_cast<std::uint64_t>(bits / 4);
    const std::uint64_t data = static_cast<std::uint64_t>(frames) * perFrame;
    auto low = [](std::uint64_t v) { return static_cast<std::uint32_t>(v & 0xFFFF'FFFFu); };
    std::copy_n("RIFF", 4, h);
    put32(h + 4, low(data + (isFloat ? 50 : 36)));
    std::copy_n("WAVE", 4, h + 8);
    std::copy_n("fmt ", 4, h + 12);
    put32(h + 16, isFloat ? 18 : 16);
    put16(h + 20, isFloat ? 3 : 1);
    put16(h + 22, 2);
    put32(h + 24, static_cast<std::uint32_t>(rate));
    put32(h + 28, low(static_cast<std::uint64_t>(static_cast<std::uint32_t>(rate)) * perFrame));
    put16(h + 32, static_cast<std::uint32_t>(perFrame));
    put16(h + 34, static_cast<std::uint32_t>(bits));
    char* d = h + 36;
    if (isFloat) {
        put16(h + 36, 0);
        std::copy_n("fact", 4, h + 38);
        put32(h + 42, 4);
        put32(h + 46, low(static_cast<std::uint64_t>(frames)));
        d = h + 50;
    }
    std::copy_n("data", 4, d);
    put32(d + 4, low(data));
}

// The dither generator's one step: a linear map of its 32 bits over GF(2).
constexpr std::uint32_t step(std::uint32_t x) noexcept {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The generator's state `steps` draws later, by powers of the step's matrix: a stretch of the file can be
// written from the state it would have reached, so that pieces written apart join to the bit.
std::uint32_t jump(std::uint32_t state, std::uint64_t steps) noexcept {
    using Matrix = std::array<std::uint32_t, 32>;  // column j: the image of bit j
    const auto apply = [](const Matrix& m, std::uint32_t v) {
        std::uint32_t out = 0;
        for (int j = 0; j < 32; ++j)
            if ((v >> j) & 1u) out ^= m[static_cast<std::size_t>(j)];
        return out;
    };
    Matrix power;
    for (int j = 0; j < 32; ++j) power[static_cast<std::size_t>(j)] = step(1u << j);
    for (; steps > 0; steps >>= 1) {
        if (steps & 1) state = apply(power, state);
        Matrix squared;
        for (std::size_t j = 0; j < 32; ++j) squared[j] = apply(power, power[j]);
        power = squared;
    }
    return state;
}

// Writes frames in order, dithering integer samples from one generator shared by both channels.
class SampleWriter {
public:
    SampleWriter(char* out, int bits, std::uint32_t state = ditherSeed)
        : out_(out), bits_(bits), bytes_(bits / 8), scale_(bits == 16 ? 32768.0 : 8388608.0), state_(state) {}

    void frame(float l, float r) {
        sample(l);
        sample(r);
    }
    // Goes on writing at `out`, the generator where it was.
    void moveTo(char* out) noexcept { out_ = out; }

private:
    void sample(float x) {
        if (bits_ == 32) {
            put32(out_, std::bit_cast<std::uint32_t>(x));
        } else if (x != 0.0f) {  // exact zeros (−0 too) stay zero bytes and leave the generator alone
            const double u1 = static_cast<double>(next()) / 4294967296.0;
            const double u2 = static_cast<double>(next()) / 4294967296.0;
            const float clamped = std::isnan(x) ? -1.0f : std::clamp(x, -1.0f, 1.0f);
            const double v = std::round(u1 - u2 + scale_ * static_cast<double>(clamped));
            const auto q = static_cast<std::int32_t>(std::clamp(v, -scale_, scale_ - 1));
            const auto bits = static_cast<std::uint32_t>(q);
            for (int i = 0; i < bytes_; ++i) out_[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
        }
        out_ += bytes_;
    }

    std::uint32_t next() {
        state_ = step(state_);
        return state_;
    }

    char* out_;
    int bits_;
    int bytes_;
    double scale_;
    std::uint32_t state_;
};

// Frames [0, n) into `out`, as one writer would, in pieces on several threads when the file is long: each
// piece starts from the generator's state after the draws of the nonzero samples before it. Inside a
// render's job the pieces go to the render's threads, which would otherwise have several encodes each
// start threads of their own on the same cores.
void writeFrames(char* out, int bits, const float* left, const float* right, std::int64_t n, const std::stop_token& stop) {
    const auto perFrame = static_cast<std::size_t>(bits / 4);
    RenderCrew* const crew = RenderCrew::current();
    const unsigned hands = crew ? crew->threads() : RenderCrew::cores();
    const unsigned pieces = n < piecesFrom ? 1u : std::min({mostPieces, hands,
                                                            static_cast<unsigned>(n / (piecesFrom / 2))});
    const auto write = [&](std::int64_t from, std::int64_t to, std::uint32_t state) {
        SampleWriter writer(out + static_cast<std::size_t>(from) * perFrame, bits, state);
        for (std::int64_t i = from; i < to; ++i) {
            if ((i - from) % cancelEvery == 0) checkCancel(stop);
            writer.frame(left[i], right[i]);
        }
    };
    if (pieces <= 1) return write(0, n, ditherSeed);

    std::vector<std::int64_t> starts(pieces + 1);
    for (unsigned k = 0; k <= pieces; ++k) starts[k] = n * k / pieces;
    // Draws before each piece: two for every nonzero sample (an exact zero, −0 too, draws none).
    std::vector<std::uint64_t> draws(pieces, 0);
    std::vector<std::exception_ptr> failures(pieces);
    const auto inParallel = [&](const std::function<void(std::size_t)>& job) {
        if (crew) return crew->share(pieces, job);
        std::vector<std::jthread> threads;
        for (unsigned k = 1; k < pieces; ++k)
            threads.emplace_back([&, k] {
                try {
                    job(k);
                } catch (...) {
                    failures[k] = std::current_exception();
                }
            });
        try {
            job(0);
        } catch (...) {
            failures[0] = std::current_exception();
        }
        threads.clear();
        for (const auto& failure : failures)
            if (failure) std::rethrow_exception(failure);
    };
    if (bits != 32)
        inParallel([&](std::size_t k) {
            std::uint64_t count = 0;
            for (std::int64_t i = starts[k]; i < starts[k + 1]; ++i)
                count += static_cast<std::uint64_t>(left[i] != 0.0f) + static_cast<std::uint64_t>(right[i] != 0.0f);
            draws[k] = 2 * count;
        });
    std::vector<std::uint32_t> states(pieces, ditherSeed);
    for (unsigned k = 1; k < pieces; ++k) states[k] = jump(states[k - 1], draws[k - 1]);
    inParallel([&](std::size_t k) { write(starts[k], starts[k + 1], states[k]); });
}

}  // namespace

Bytes Bounce3::wavHeader(std::int64_t frames, int rate, int bits) {
    std::string h(headerSize(bits), '\0');
    writeHeader(h.data(), frames, rate, bits);
    return Bytes(std::move(h));
}

Bytes Bounce3::wav(int rate, int bits, std::stop_token stop) const { return wav(left, right, rate, bits, std::move(stop)); }

namespace {

// The frames of the file for a mix of `left` and `right`, once the request is checked.
std::int64_t fileFrames(std::span<const float> left, std::span<const float> right, int rate, int bits) {
    if (rate != 44100 && rate != 48000 && rate != 96000) throw Failure::invalid();
    if (bits != 16 && bits != 24 && bits != 32) throw Failure::invalid();
    if (left.size() != right.size()) throw Failure::invalid();
    const auto n = static_cast<std::int64_t>(left.size());
    if (n < 1 || n > Bounce3::maxFrames) throw Failure::invalid();
    return (n * rate + Bounce3::renderRate / 2) / Bounce3::renderRate;  // halves away from zero
}

constexpr std::size_t pieceFrames = 16 * conversionFrames;  // of a file handed over in pieces

}  // namespace

Bytes Bounce3::wav(std::span<const float> left, std::span<const float> right, int rate, int bits,
                   std::stop_token stop) {
    const std::int64_t frames = fileFrames(left, right, rate, bits);
    const std::size_t perFrame = static_cast<std::size_t>(bits / 4);
    std::string image;
    if (rate != renderRate) {
        // The converter runs in order anyway: the pieces go straight into the image.
        image.reserve(headerSize(bits) + static_cast<std::size_t>(frames) * perFrame);
        wavPieces(left, right, rate, bits, [&](std::string_view piece) { image += piece; }, {}, std::move(stop));
        return Bytes(std::move(image));
    }
    image.assign(headerSize(bits) + static_cast<std::size_t>(frames) * perFrame, '\0');
    writeHeader(image.data(), frames, rate, bits);
    writeFrames(image.data() + headerSize(bits), bits, left.data(), right.data(), frames, stop);
    return Bytes(std::move(image));
}

void Bounce3::wavPieces(std::span<const float> left, std::span<const float> right, int rate, int bits,
                        const std::function<void(std::string_view)>& append,
                        const std::function<void(std::size_t)>& consumed, std::stop_token stop) {
    const std::int64_t frames = fileFrames(left, right, rate, bits);
    const std::size_t perFrame = static_cast<std::size_t>(bits / 4);
    {
        std::string header(headerSize(bits), '\0');
        writeHeader(header.data(), frames, rate, bits);
        append(header);
    }
    std::string piece(pieceFrames * perFrame, '\0');
    SampleWriter writer(piece.data(), bits);
    std::size_t held = 0;  // frames in `piece`
    const auto handOver = [&] {
        append(std::string_view(piece.data(), held * perFrame));
        std::fill_n(piece.data(), held * perFrame, '\0');
        held = 0;
        writer.moveTo(piece.data());
    };
    if (rate == renderRate) {
        for (std::size_t from = 0; from < left.size(); from += pieceFrames) {
            checkCancel(stop);
            const std::size_t to = std::min(left.size(), from + pieceFrames);
            for (std::size_t i = from; i < to; ++i) writer.frame(left[i], right[i]);
            held = to - from;
            handOver();
            if (consumed) consumed(to);
        }
        return;
    }

    platform::Resampler resampler(renderRate, rate, 2, platform::Quality::veryHigh);
    std::vector<float> buffer(2 * conversionFrames);
    float* const out[2] = {buffer.data(), buffer.data() + conversionFrames};
    std::size_t position = 0;
    std::int64_t written = 0;
    while (written < frames) {
        checkCancel(stop);
        std::size_t produced;
        if (position < left.size()) {
            const std::size_t chunk = std::min(left.size() - position, conversionFrames);
            const float* const in[2] = {left.data() + position, right.data() + position};
            std::size_t used = 0;
            produced = resampler.process(in, chunk, used, out, conversionFrames);
            position += used;
        } else {
            produced = resampler.drain(out, conversionFrames);
            if (produced == 0) break;
        }
        const auto keep = static_cast<std::size_t>(std::min<std::int64_t>(frames - written, static_cast<std::int64_t>(produced)));
        for (std::size_t i = 0; i < keep; ++i) writer.frame(out[0][i], out[1][i]);
        written += static_cast<std::int64_t>(keep);
        held += keep;
        if (held + conversionFrames > pieceFrames) {
            handOver();
            if (consumed) consumed(position);
        }
    }
    // One missing last frame stays silent; anything shorter means the conversion failed.
    if (written < frames - 1) throw Failure::invalid();
    held += static_cast<std::size_t>(frames - written);
    handOver();
    if (consumed) consumed(left.size());
}

}  // namespace quillmar::engine
