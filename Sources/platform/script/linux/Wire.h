#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the studio and its script workers say to each other over their socket: frames of a 32-bit
// little-endian length and that many bytes. A request is one frame, its first byte the operation; an
// answer is a JSON header frame, then one raw frame for each text the header gives a length of, in the
// order the header's keys are listed below.
namespace quillmar::platform::script::wire {

// The argument that starts the program as a worker; the next one is the studio's process id.
inline constexpr std::string_view workerRole = "--quillmar-script-worker";
// The descriptor the worker finds its end of the socket on.
inline constexpr int workerDescriptor = 3;
// The worker's exit status when its memory limit ended it.
inline constexpr int memoryExit = 86;

enum class Op : char {
    open = 'o',       // a fresh context; 8 bytes of allowance in seconds (a double) follow
    setString = 's',  // name length (4 bytes), name, text
    setJson = 'j',    // name length (4 bytes), name, JSON text
    evaluate = 'e',   // the source
};

// Header keys of an evaluation's answer, with the texts' lengths in this order.
inline constexpr std::string_view textKeys[] = {"text", "exceptionText", "exceptionLine"};

// The largest header, and the longest exception text and line a worker sends (it shortens longer ones).
inline constexpr std::size_t headerCap = 4096;
inline constexpr std::size_t exceptionCap = 4096;
inline constexpr std::size_t lineCap = 64;

inline void putLength(std::string& out, std::uint32_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

inline std::uint32_t length(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace quillmar::platform::script::wire
