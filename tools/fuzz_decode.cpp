// libFuzzer target over audio decoding from memory. Not part of the normal build; build and run it with
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I Sources \
//       tools/fuzz_decode.cpp Sources/platform/media/Media.cpp Sources/platform/media/linux/*.cpp \
//       $(pkg-config --cflags --libs libavformat libavcodec libavutil soxr) -o fuzz_decode
//   ./fuzz_decode -max_len=262144 -rss_limit_mb=2048 corpus/
//
// Every input must end in samples or a Failure: no crash, no leak, no other exception.
#include <cstddef>
#include <cstdint>

#include "core/Failure.h"
#include "platform/media/Media.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        // Rate comes from the first byte, so the resampler is exercised at several ratios.
        const double rates[] = {44100, 48000, 8000, 96000};
        const double hz = size ? rates[data[0] % 4] : 44100;
        (void)quillmar::platform::decode({data, size}, hz);
    } catch (const quillmar::Failure&) {
    }
    return 0;
}
