/*
 * Collects instrument zones by reading one sound resource per root pitch, then keeps the two
 * built-in sets in function-local statics, so the first call to either getter does the file
 * reading and later calls return the same vector.
 */
#include "engine/Library3.h"

#include <string>

#include "core/Files3.h"
#include "document/Opus.h"

namespace quillmar::engine {

std::vector<document::Zone3> Library3::load(const Resources& resources, std::string_view prefix,
                                            std::span<const std::int64_t> roots) {
    std::vector<document::Zone3> zones;
    for (std::int64_t root : roots) {
        const auto path = resources.find(std::string(prefix) + std::to_string(root), "wav");
        if (!path) continue;
        try {
            // An exception derived from std::exception ends this root only; the loop goes on with
            // the next one, and zones already collected stay.
            Bytes audio = Files3::read(*path);
            if (audio.size() <= 44) continue;  // a header without samples
            document::Zone3 zone;
            zone.root = root;
            zone.maxVelocity = 127;
            zone.audio = std::move(audio);
            zones.push_back(std::move(zone));
        } catch (const std::exception&) {
            // Unreadable: the list is simply shorter.
        }
    }
    return zones;
}

const std::vector<document::Zone3>& Library3::guzheng() {
    static const std::vector<document::Zone3> zones = load(Resources::main(), zhengPrefix, zhengRoots);
    return zones;
}

const std::vector<document::Zone3>& Library3::erhu() {
    static const std::vector<document::Zone3> zones = load(Resources::main(), erhuPrefix, erhuRoots);
    return zones;
}

}  // namespace quillmar::engine
