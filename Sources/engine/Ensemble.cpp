/*
 * Loads the built-in samples and their zone index into one set that is not changed afterwards.
 * `load` finds both resources, gets the samples from `readData`, decodes the index and keeps the
 * zones that `usable` accepts against the number of samples really there. The set holds the
 * storage and a view into it, so copies of the set keep the samples alive.
 */
#include "engine/Ensemble.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Files3.h"
#include "core/Json.h"

namespace quillmar::engine {

// Owns the samples in one of two forms, a mapping or `copy`, with `samples` viewing whichever is
// in use. It cannot be copied, because a second destructor would unmap the same pages again.
struct Ensemble::Storage {
    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage() {
        if (mapped) ::munmap(mapped, mappedBytes);
    }
    void* mapped = nullptr;
    std::size_t mappedBytes = 0;
    std::vector<std::int16_t> copy;  // where the file cannot be mapped as it is
    std::span<const std::int16_t> samples;
};

namespace {

// Larger than any set the builder makes, small enough that a wrong file cannot exhaust memory.
constexpr std::uint64_t maxDataBytes = 1ull << 30;

// The whole data file as samples; none when it cannot be read completely.
std::shared_ptr<const Ensemble::Storage> readData(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct Closer {
        int fd;
        // Runs on every return; a mapping stays valid after its descriptor is closed.
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > maxDataBytes)
        return nullptr;
    const auto bytes = static_cast<std::size_t>(info.st_size);
    auto storage = std::make_shared<Ensemble::Storage>();
    // `mmap` refuses a length of 0, so a file too short for one sample takes the reading path and
    // gives an empty view. A failed mapping falls through to it as well.
    if (std::endian::native == std::endian::little && bytes >= 2) {
        void* mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            ::madvise(mapped, bytes, MADV_WILLNEED);
            storage->mapped = mapped;
            storage->mappedBytes = bytes;
            storage->samples = {static_cast<const std::int16_t*>(mapped), bytes / 2};
            return storage;
        }
    }
    // An odd last byte is dropped: 7 bytes give 3 samples, and 6 bytes are read.
    storage->copy.resize(bytes / 2);
    auto* out = reinterpret_cast<char*>(storage->copy.data());
    std::size_t done = 0;
    const std::size_t wanted = storage->copy.size() * 2;
    while (done < wanted) {
        const ssize_t n = ::read(fd, out + done, wanted - done);
        // A read interrupted by a signal delivered nothing, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;  // an error, or the file shrank while it was read
        done += static_cast<std::size_t>(n);
    }
    if constexpr (std::endian::native == std::endian::big)
        for (auto& s : storage->copy) {
            // Unsigned, so that the right shift brings in no sign bits: 0x80FF becomes 0xFF80.
            const auto u = static_cast<std::uint16_t>(s);
            s = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
        }
    storage->samples = storage->copy;
    return storage;
}

// A zone key: a plain decimal integer, optionally negative, that fits 64 bits.
std::optional<std::int64_t> parseKey(std::string_view text) {
    std::int64_t key = 0;
    if (text.empty() || text[0] == '+') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key);
    // Parsing stops at the first character that does not fit, so "12a" yields 12 but is refused
    // for its unread end.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return key;
}

}  // namespace

const Ensemble& Ensemble::shared() {
    static const Ensemble set = load(Resources::main());
    return set;
}

bool Ensemble::usable(const SampleZone& z, std::int64_t dataSamples) {
    // Subtracts instead of adding start and count, which could overflow. With 100 samples, start
    // 90 and count 11 fail, as 11 > 10.
    if (z.start < 0 || z.count < 3 || z.start > dataSamples || z.count > dataSamples - z.start) return false;
    if (z.loopEnd > z.count) return false;
    if (z.loopStart < 0) return false;
    // A negative `loopEnd` fails here, being below a start already known to be 0 or more. A loop
    // from 10 to 14 is too short; 10 to 15 passes.
    if (z.loopEnd != 0 && !(z.loopEnd > z.loopStart && z.loopEnd - z.loopStart > 4)) return false;
    if (!std::isfinite(z.speed) || !(z.speed > 0)) return false;
    return std::isfinite(z.gain);
}

Ensemble Ensemble::load(const Resources& resources) {
    const auto dataPath = resources.find("Ensemble", "dat");
    if (!dataPath) return {};
    const auto indexPath = resources.find("Ensemble", "json");
    if (!indexPath) return {};
    try {
        auto samples = readData(*dataPath);
        if (!samples) return {};
        const Bytes text = Files3::read(*indexPath);
        const json::Value root = json::parse(text.view());
        std::map<std::int64_t, SampleZone> decoded;
        json::In(root).members([&](std::string_view name, const json::In& in) {
            const auto key = parseKey(name);
            if (!key) in.fail("zone key is not an integer");
            SampleZone z;
            z.start = in["start"].integer();
            z.count = in["count"].integer();
            z.loopStart = in["loopStart"].integer();
            z.loopEnd = in["loopEnd"].integer();
            z.speed = in["speed"].number();
            z.gain = static_cast<float>(in["gain"].number());
            // Different names can give the same key, such as "1" and "01"; the one visited last
            // wins.
            decoded.insert_or_assign(*key, z);
        });
        Ensemble set;
        const auto available = static_cast<std::int64_t>(samples->samples.size());
        for (const auto& [key, zone] : decoded)
            if (usable(zone, available)) set.zones_.emplace(key, zone);
        // Must come before the move, which leaves `samples` null. The view stays valid because the
        // storage itself does not move.
        set.data_ = samples->samples;
        set.storage_ = std::move(samples);
        return set;
    } catch (const std::exception&) {
        return {};
    }
}

const SampleZone* Ensemble::zone(std::int64_t key) const {
    // The pointer leads into this set's own map, so it lasts no longer than the set.
    const auto it = zones_.find(key);
    return it == zones_.end() ? nullptr : &it->second;
}

}  // namespace quillmar::engine
