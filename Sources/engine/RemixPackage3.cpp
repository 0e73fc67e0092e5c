/*
 * Writes a render's unmastered pieces as a manifest and a set of float WAV files that stay open
 * while audio is appended. The constructor resolves each channel to its project position, writes
 * the manifest, then opens the audio files and gives each one its header. After that, write() adds
 * raw samples through the same descriptors and close() reports late errors. The order of files_ is
 * the contract with the caller, which addresses files by index and not by name.
 */
#include "engine/RemixPackage3.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Json.h"
#include "engine/Bounce3.h"
#include "engine/Channel3.h"

namespace quillmar::engine {

namespace {

constexpr int rate = 44100;
constexpr int bits = 32;

// The number is padded to at least two digits: 3 gives "dry-03.wav" and 120 gives "dry-120.wav".
// Both the manifest and the constructor take names from here, so they agree.
std::string dryName(std::size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "dry-%02zu.wav", index);
    return name;
}

// Indented text of a value with its keys sorted, the scalars as the compact writer gives them.
void pretty(const json::Value& v, int depth, std::string& out) {
    // Entries sit one level deeper than their closing bracket: at depth 0 that is two spaces
    // against none.
    const std::string pad(static_cast<std::size_t>(depth + 1) * 2, ' ');
    const std::string close(static_cast<std::size_t>(depth) * 2, ' ');
    if (v.kind() == json::Value::Kind::array) {
        if (v.items().empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < v.items().size(); ++i) {
            out += pad;
            pretty(v.items()[i], depth + 1, out);
            out += i + 1 < v.items().size() ? ",\n" : "\n";
        }
        out += close + "]";
    } else if (v.kind() == json::Value::Kind::object) {
        if (v.members().empty()) {
            out += "{}";
            return;
        }
        // Pointers are sorted so that no nested value is copied; the stable sort leaves equal keys
        // in their given order.
        std::vector<const json::Value::Member*> sorted;
        for (const auto& m : v.members()) sorted.push_back(&m);
        std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
        out += "{\n";
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            out += pad;
            json::write(json::Value(sorted[i]->first), out);
            out += " : ";
            pretty(sorted[i]->second, depth + 1, out);
            out += i + 1 < sorted.size() ? ",\n" : "\n";
        }
        out += close + "}";
    } else {
        json::write(v, out);
    }
}

// One write may take only part of the data, so the loop moves on by what was accepted and repeats
// a call that a signal interrupted.
void writeAll(int fd, const char* data, std::size_t size, const std::filesystem::path& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw SystemFailure::of("无法写入文件", path, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The project position of every channel's track; a track the project does not hold is refused.
std::vector<std::size_t> positions(const document::Opus& score, std::span<Channel3* const> mix) {
    std::vector<std::size_t> out;
    out.reserve(mix.size());
    const auto& parts = *score.parts;
    for (const Channel3* channel : mix) {
        auto found = std::find_if(parts.begin(), parts.end(),
                                  [&](const document::Part3& p) { return p.id == channel->part().id; });
        if (found == parts.end()) throw Failure::invalid();
        out.push_back(static_cast<std::size_t>(found - parts.begin()));
    }
    return out;
}

}  // namespace

std::string RemixPackage3::manifest(const document::Opus& score, std::span<Channel3* const> mix,
                                    std::int64_t frames, double tail) {
    const std::vector<std::size_t> index = positions(score, mix);
    json::Value dry = json::Value::array(mix.size());
    for (std::size_t k = 0; k < mix.size(); ++k) {
        // k counts channels while index[k] is the project position: a mix of tracks 0 and 2 lists
        // "dry-00.wav" and "dry-02.wav", which write() reaches as files 0 and 1.
        const document::Part3& part = (*score.parts)[index[k]];
        json::Value track = json::Value::object();
        track.set("index", index[k]);
        track.set("id", part.id.text());
        track.set("name", part.name);
        track.set("file", dryName(index[k]));
        dry.push(std::move(track));
    }
    json::Value returns = json::Value::array(2);
    returns.push("return-A.wav");
    returns.push("return-B.wav");
    json::Value root = json::Value::object();
    root.set("version", 1);
    root.set("rate", rate);
    root.set("bits", bits);
    root.set("format", "float32");
    root.set("channels", 2);
    root.set("frames", frames);
    root.set("tailSeconds", tail);
    root.set("dry", std::move(dry));
    root.set("returns", std::move(returns));
    root.set("reference", "premaster.wav");
    std::string text;
    pretty(root, 0, text);
    text += "\n";
    return text;
}

RemixPackage3::RemixPackage3(const std::filesystem::path& directory, const document::Opus& score,
                             std::span<Channel3* const> mix, std::int64_t frames, double tail)
    : block(blockSamples, 0.0f) {
    // Resolved before any file is created, so an unknown track leaves nothing on disk.
    const std::vector<std::size_t> index = positions(score, mix);
    {
        const std::filesystem::path path = directory / "manifest.json";
        const std::string text = manifest(score, mix, frames, tail);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) throw SystemFailure::of("无法写入文件", path, errno);
        try {
            writeAll(fd, text.data(), text.size(), path);
        } catch (...) {
            ::close(fd);
            throw;
        }
        // An interrupted close is not counted as a failure, as Linux has released the descriptor
        // by then.
        if (::close(fd) != 0 && errno != EINTR) throw SystemFailure::of("无法写入文件", path, errno);
    }

    // The header goes in first and is not revisited, so the blocks written to each file must add
    // up to exactly `frames`.
    const Bytes header = Bounce3::wavHeader(frames, rate, bits);
    std::vector<std::string> names;
    for (std::size_t k : index) names.push_back(dryName(k));
    // This order fixes the indexes: with two channels the returns are 2 and 3 and the premaster is
    // 4.
    names.insert(names.end(), {"return-A.wav", "return-B.wav", "premaster.wav"});
    files_.reserve(names.size());
    for (const std::string& name : names) {
        File file{directory / name, -1};
        // O_EXCL makes an existing name an error, unlike the manifest, which is truncated and
        // rewritten.
        file.fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (file.fd < 0) throw SystemFailure::of("无法创建文件", file.path, errno);
        files_.push_back(file);
        writeAll(file.fd, reinterpret_cast<const char*>(header.data()), header.size(), file.path);
    }
}

RemixPackage3::~RemixPackage3() {
    for (File& file : files_)
        if (file.fd >= 0) ::close(file.fd);
}

void RemixPackage3::write(std::size_t index, std::span<const float> samples, std::size_t frames) {
    // Also refuses a file that close() has already dealt with.
    if (index >= files_.size() || frames * 2 > samples.size() || files_[index].fd < 0) throw Failure::invalid();
    static_assert(sizeof(float) == 4 && std::endian::native == std::endian::little);
    // A frame is two 4-byte floats, so 2,048 frames come to 16,384 bytes. Memory is written as it
    // stands, hence the little-endian check above.
    writeAll(files_[index].fd, reinterpret_cast<const char*>(samples.data()), frames * 8, files_[index].path);
}

void RemixPackage3::close() {
    for (File& file : files_) {
        if (file.fd < 0) continue;
        const int fd = file.fd;
        // Cleared before the call, so that if it throws the destructor does not close the same
        // number again.
        file.fd = -1;
        if (::close(fd) != 0 && errno != EINTR) throw SystemFailure::of("无法写入文件", file.path, errno);
    }
}

}  // namespace quillmar::engine
