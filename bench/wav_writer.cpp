// WAV file image speed, against a plain copy of the same render and against the audio's own duration.
//
// For each rate and depth the writer turns a stereo render into a file image; each figure is the median of
// repeated runs:
//   reference  memcpy of both channels into one buffer of the same size as the render;
//   wav        Bounce3::wav at that rate and depth (dither, and soxr at 48 and 96 kHz).
// Printed: the time as a ratio to the reference and as a fraction of real time (audio seconds per second of
// work, higher is better), and the peak memory the call adds over the output image, as a ratio to the
// image: the writer builds the image in one pre-sized buffer and streams the conversion, so this stays near 0.
//
// --quick writes one second once to prove that the program still works; it checks no timings.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Bounce3.h"
#include "Median.h"

using namespace quillmar;
using namespace quillmar::engine;

namespace {

long residentKB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return 0;
}

void resetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const std::size_t frames = quick ? 44100 : 44100 * 120;
    const int runs = quick ? 1 : 5;
    Bounce3 b;
    b.left.resize(frames);
    b.right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        b.left[i] = 0.5f * float(std::sin(0.0627 * double(i)));
        b.right[i] = 0.4f * float(std::sin(0.0911 * double(i)));
    }
    std::vector<float> copy(2 * frames);
    const double reference = quillmar::bench::medianSeconds(runs, [&] {
        std::memcpy(copy.data(), b.left.data(), frames * 4);
        std::memcpy(copy.data() + frames, b.right.data(), frames * 4);
    });
    const double seconds = double(frames) / 44100;
    std::printf("%-14s %12s %14s %12s\n", "output", "x reference", "x real time", "extra memory");
    for (const int rate : {44100, 48000, 96000}) {
        for (const int bits : {16, 24, 32}) {
            std::size_t size = 0;
            const double t = quillmar::bench::medianSeconds(runs, [&] { size = b.wav(rate, bits).size(); });
            resetPeak();
            const long before = residentKB("VmRSS:");
            { const Bytes image = b.wav(rate, bits); size = image.size(); }
            const double extra = (double(residentKB("VmHWM:") - before) * 1024 - double(size)) / double(size);
            std::printf("%6d Hz %2d b %12.2f %14.1f %12.3f\n", rate, bits, t / reference, seconds / t, extra);
        }
    }
    return 0;
}
