#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "document/Opus.h"

namespace quillmar::engine {

class Channel3;

// The unmastered pieces of one render written beside its mix: "dry-NN.wav" per rendered track (NN its
// position in the project), "return-A.wav", "return-B.wav", "premaster.wav" (32-bit float stereo at
// 44,100 Hz, the header stating the final length) and "manifest.json". Files are appended to block by
// block in render order. Owned by the render task.
class RemixPackage3 {
public:
    // 2,048 interleaved stereo frames.
    static constexpr std::size_t blockSamples = 4096;

    // Creates the package in the existing folder `directory` for the channels `mix` (each one's track must
    // be in `score`, else `Failure::invalid()`), `frames` frames in all and a tail of `tail` seconds. None
    // of the audio files may exist yet. Throws the file system's error (`SystemFailure`).
    RemixPackage3(const std::filesystem::path& directory, const document::Opus& score,
                  std::span<Channel3* const> mix, std::int64_t frames, double tail);
    ~RemixPackage3();
    RemixPackage3(const RemixPackage3&) = delete;
    RemixPackage3& operator=(const RemixPackage3&) = delete;

    // Appends the first `frames` interleaved stereo frames of `samples` to file `index` (the dry files in
    // channel order, then return A, return B and last the premaster). Throws `SystemFailure`.
    void write(std::size_t index, std::span<const float> samples, std::size_t frames);
    // Closes every file in order; throws the first failure, leaving the rest to the destructor.
    void close();

    // Scratch for the render's blocks of tracks and returns.
    std::vector<float> block;

    std::size_t files() const noexcept { return files_.size(); }
    // Index of "premaster.wav": always the last.
    std::size_t premaster() const noexcept { return files_.size() - 1; }

    // The manifest's text for these tracks.
    static std::string manifest(const document::Opus& score, std::span<Channel3* const> mix, std::int64_t frames,
                                double tail);

private:
    struct File {
        std::filesystem::path path;
        int fd = -1;
    };
    std::vector<File> files_;
};

}  // namespace quillmar::engine
