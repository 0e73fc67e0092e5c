#pragma once

// Helpers for checking DSP against real tools (sox, ffmpeg), on top of the shared tool runner: a
// minimal 32-bit float WAV writer and reader.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/Tools.h"

namespace quillmar::testing {

namespace wavdetail {
inline void put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}
inline void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
inline std::uint32_t get32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}
inline std::uint16_t get16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
}  // namespace wavdetail

// Writes 32-bit float WAV (format 3) with one channel per entry of `channels`, all the same length.
inline void writeFloatWav(const std::string& path, int rate, const std::vector<std::vector<float>>& channels) {
    using namespace wavdetail;
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    const auto count = static_cast<std::uint16_t>(channels.size());
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * count * 4);
    std::string out;
    out += "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 3);
    put16(out, count);
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate) * count * 4);
    put16(out, static_cast<std::uint16_t>(count * 4));
    put16(out, 32);
    out += "data";
    put32(out, dataBytes);
    out.reserve(out.size() + dataBytes);
    for (std::size_t i = 0; i < frames; ++i)
        for (const auto& c : channels) {
            std::uint32_t bits;
            std::memcpy(&bits, &c[i], 4);
            put32(out, bits);
        }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
}

// Reads a 32-bit float WAV (plain or extensible header) into one vector per channel; empty on any fault.
inline std::vector<std::vector<float>> readFloatWav(const std::string& path) {
    using namespace wavdetail;
    std::ifstream file(path, std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return {};
    std::uint16_t channels = 0, bits = 0, format = 0;
    std::size_t at = 12;
    while (at + 8 <= s.size()) {
        const std::string id = s.substr(at, 4);
        const std::uint32_t size = get32(s, at + 4);
        const std::size_t body = at + 8;
        if (body + size > s.size()) return {};
        if (id == "fmt ") {
            format = get16(s, body);
            channels = get16(s, body + 2);
            bits = get16(s, body + 14);
            if (format == 0xfffe && size >= 26) format = get16(s, body + 24);
        } else if (id == "data") {
            if (format != 3 || bits != 32 || channels == 0) return {};
            const std::size_t frames = size / (4u * channels);
            std::vector<std::vector<float>> out(channels, std::vector<float>(frames));
            for (std::size_t i = 0; i < frames; ++i)
                for (std::size_t c = 0; c < channels; ++c) {
                    const std::uint32_t v = get32(s, body + (i * channels + c) * 4);
                    std::memcpy(&out[c][i], &v, 4);
                }
            return out;
        }
        at = body + size + (size & 1);
    }
    return {};
}

// sox's form of the three-band equaliser (low shelf at 160 Hz, peak at 1,200 Hz with Q 0.8, high shelf at
// 6,000 Hz), reading `in` and writing 32-bit float to `out`. `-D` keeps sox from dithering.
inline std::vector<std::string> soxEqualizer(const std::string& in, const std::string& out, double lowDB, double midDB,
                                             double highDB) {
    auto number = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", v);
        return std::string(text);
    };
    return {"sox", "-D", in, "-e", "floating-point", "-b", "32", out,
            "bass", number(lowDB), "160", "1s",
            "equalizer", "1200", "0.8q", number(midDB),
            "treble", number(highDB), "6000", "1s"};
}

}  // namespace quillmar::testing
