// libFuzzer target over the MusicXML reader. Not part of the normal build; build and run it with
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I Sources -I build/generated \
//       tools/fuzz_musicxml.cpp Sources/notation/*.cpp Sources/document/*.cpp Sources/core/*.cpp \
//       $(pkg-config --cflags --libs libsodium libutf8proc expat) -o fuzz_musicxml
//   ./fuzz_musicxml -max_len=65536 -rss_limit_mb=2048 -dict=tools/fuzz_musicxml.dict corpus/
//
// Seed the corpus with MusicXML files (our own exports, MuseScore's). Every input must end in a project
// or a Failure: no crash, no leak, no other exception.
#include <cstddef>
#include <cstdint>

#include "core/Failure.h"
#include "notation/Exchange3.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)quillmar::Exchange3::readXML(std::span<const std::uint8_t>(data, size));
    } catch (const quillmar::Failure&) {
    }
    return 0;
}
