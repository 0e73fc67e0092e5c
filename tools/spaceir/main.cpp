// Writes SpaceIR.wav, the hall impulse response the room panel offers: 44.1 kHz, 16-bit stereo, 2.5 s.
// Sparse early reflections in the first 80 ms, then seeded noise per channel under an exponential decay
// whose highs fall faster, normalised to a peak of -1 dBFS, with a 5-ms fade at the end. The seed is
// fixed, so every setup writes the same bytes.
//
//   quillmar_spaceir --version        the generator's version (setup.sh stamps the file with it)
//   quillmar_spaceir --out <folder>   writes <folder>/SpaceIR.wav

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr double seconds = 2.5;
constexpr const char* version = "quillmar_spaceir 1";

std::vector<std::vector<double>> response() {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::vector<double>> ch(2, std::vector<double>(frames, 0.0));
    std::mt19937_64 random(0x51AC'E1A5ULL);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> when(0.004, 0.080);

    for (auto& c : ch) {
        c[0] = 1.0;
        for (int k = 0; k < 14; ++k) {
            const auto at = static_cast<std::size_t>(when(random) * rate);
            c[at] += unit(random) * 0.6 * std::exp(-static_cast<double>(at) / (0.05 * rate));
        }
    }
    // Late tail: two noise bands per channel, the bright one decaying faster (RT60 about 1.1 s vs 2.2 s).
    const double slow = std::log(1000.0) / (2.2 * rate);
    const double fast = std::log(1000.0) / (1.1 * rate);
    for (auto& c : ch) {
        double low = 0;
        for (std::size_t i = static_cast<std::size_t>(0.02 * rate); i < frames; ++i) {
            const double n = unit(random);
            low += 0.06 * (n - low);  // one-pole low-pass: the dark part of the tail
            const double high = n - low;
            const double onset = std::min(1.0, static_cast<double>(i) / (0.06 * rate));
            c[i] += onset * 0.35 * (2.5 * low * std::exp(-slow * static_cast<double>(i)) +
                                    0.5 * high * std::exp(-fast * static_cast<double>(i)));
        }
    }
    double peak = 0;
    for (const auto& c : ch)
        for (double v : c) peak = std::max(peak, std::fabs(v));
    const double gain = std::pow(10.0, -1.0 / 20.0) / peak;
    const auto fade = static_cast<std::size_t>(0.005 * rate);
    for (auto& c : ch)
        for (std::size_t i = 0; i < frames; ++i) {
            c[i] *= gain;
            if (i + fade >= frames) c[i] *= static_cast<double>(frames - 1 - i) / static_cast<double>(fade);
        }
    return ch;
}

bool write(const std::string& path) {
    const auto ch = response();
    const auto frames = static_cast<std::uint32_t>(ch[0].size());
    const std::uint32_t data = frames * 2 * 2;
    std::string out;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out += "data";
    u32(data);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) {
            const double v = std::clamp(ch[static_cast<std::size_t>(c)][i], -1.0, 1.0);
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
        }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << version << '\n';
        return 0;
    }
    if (args.size() == 2 && args[0] == "--out") {
        if (!write(args[1] + "/SpaceIR.wav")) {
            std::cerr << "quillmar_spaceir: cannot write " << args[1] << "/SpaceIR.wav\n";
            return 1;
        }
        return 0;
    }
    std::cerr << "usage: quillmar_spaceir --version | --out <folder>\n";
    return 2;
}
