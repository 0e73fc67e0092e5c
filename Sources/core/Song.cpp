#include "core/Song.h"

#include <algorithm>

namespace quillmar {

std::vector<std::int64_t> Song::tracks() const {
    std::vector<std::int64_t> out{0, 1, 2, 3, 4};
    out.insert(out.end(), extraTracks.begin(), extraTracks.end());
    return out;
}

bool Song::audible(std::int64_t track) const {
    // A stored song keeps the three lists equally long, but a song mid-edit or read from elsewhere may not:
    // an index outside either list is simply not heard.
    auto flag = [](const std::vector<bool>& list, std::int64_t i) {
        return i >= 0 && static_cast<std::uint64_t>(i) < list.size() && list[static_cast<std::size_t>(i)];
    };
    if (track < 0 || static_cast<std::uint64_t>(track) >= std::min(mute.size(), solo.size())) return false;
    if (mute[static_cast<std::size_t>(track)]) return false;
    // Only the song's own tracks count as soloed: a stale flag of a switched-off extra does not.
    // Walked in place rather than through tracks(), so the check allocates nothing.
    bool anySolo = false;
    for (std::int64_t t = 0; t < 5; ++t) anySolo = anySolo || flag(solo, t);
    for (std::int64_t t : extraTracks) anySolo = anySolo || flag(solo, t);
    return !anySolo || flag(solo, track);
}

}  // namespace quillmar
