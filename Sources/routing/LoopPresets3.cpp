/*
 * Loads and saves the named patches as one JSON file. Reading splits its members into patches and
 * members kept unread. Writing reads the present file again first, so unread members survive and
 * an unreadable file stops the write before it is replaced. Names are expected to go through
 * `trimmed` and then `admits` before a save; `write` does not check them.
 */
#include "routing/LoopPresets3.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/AtomicFile.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Json.h"
#include "core/KeptMembers.h"
#include "core/Lang.h"
#include "platform/defaults/Folders.h"

namespace quillmar::routing {

std::filesystem::path LoopPresets3::file() {
    return platform::Folders::data(folderName) / fileName;
}

namespace {

// Refusals of the whole file name it, so the person knows which file to look at; the file is never touched.
[[noreturn]] void unreadable(const std::filesystem::path& path, std::exception_ptr cause) {
    std::string why;
    // Rethrown so the catch clauses can sort it by type. An invalid `Failure` leaves `why` empty
    // and so picks the shorter message.
    try {
        std::rethrow_exception(cause);
    } catch (const Failure& failure) {
        why = failure.isInvalid() ? std::string() : failure.message();
    } catch (const std::exception& error) {
        why = error.what();
    }
    const std::string name = path.string();
    if (why.empty()) {
        throw OpusError(tr2("无法读取路由预设文件“" + name + "”，文件保持原样。",
                            "The routing presets file “" + name + "” could not be read; it is left as it is."));
    }
    throw OpusError(tr2("无法读取路由预设文件“" + name + "”（" + why + "），文件保持原样。",
                        "The routing presets file “" + name + "” could not be read (" + why +
                            "); it is left as it is."));
}

}  // namespace

LoopPresets3::Map LoopPresets3::read(const std::filesystem::path& path) {
    json::KeptMembers unread;
    return read(path, unread);
}

LoopPresets3::Map LoopPresets3::read(const std::filesystem::path& path, json::KeptMembers& unread) {
    if (!Files3::exists(path)) return {};
    try {
        Bytes data;
        try {
            data = Files3::read(path, maxBytes);
        } catch (const FileTooLarge&) {
            // Reported as plainly invalid, so the message gives no reason in brackets.
            throw Failure::invalid();
        }
        json::Limits limits;
        // A name held twice refuses the whole file instead of letting one of the two patches win
        // unseen.
        limits.uniqueKeys = true;
        return json::KeptMembers::read<LoopPatch3>(
            data.view(), unread,
            [](std::string_view, const json::In& patch) -> std::optional<LoopPatch3> { return LoopPatch3::fromJson(patch); },
            limits, [](const LoopPatch3& patch) { return patch.toJson(); }, maxPresets);
    } catch (...) {
        unreadable(path, std::current_exception());
    }
}

void LoopPresets3::write(const Map& presets, const std::filesystem::path& path) {
    const auto folder = path.parent_path();
    // What the file holds that this build cannot read goes back into it as it was; a file that cannot be
    // read at all is not replaced.
    json::KeptMembers unread;
    // Called to fill `unread` and to throw for an unreadable file; the returned patches are
    // ignored. A stored patch that is missing from `presets` is therefore gone after the write,
    // which is how a preset gets deleted.
    read(path, unread);
    // A name must not be written both as a patch and as a kept member, as the next read would
    // refuse the file for the duplicate.
    for (const auto& [name, patch] : presets) unread.drop(name);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw SystemFailure::of("无法创建文件夹", folder, error.value());
    const std::string text =
        unread.write<LoopPatch3>(presets, [](const LoopPatch3& patch) { return patch.toJson(); });
    // Checked before the file is written, so a text over the limit leaves the old presets in
    // place.
    if (text.size() > maxBytes) throw Failure::invalid();
    AtomicFile::sweepOnce(folder);
    AtomicFile::write(path, text);
}

std::vector<std::string> LoopPresets3::names(const Map& presets) {
    // std::map over std::string already orders by unsigned bytes.
    std::vector<std::string> out;
    out.reserve(presets.size());
    for (const auto& entry : presets) out.push_back(entry.first);
    return out;
}

std::string LoopPresets3::trimmed(std::string_view name) {
    // Unicode white space (categories Zs, Zl, Zp) and the line-break controls.
    static constexpr std::string_view spaces[] = {
        "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80",
        "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
        "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    // One pass over the table may uncover a character that stands earlier in it. For a space
    // followed by a tab, the first pass removes the space and the second the tab, so passes repeat
    // until nothing is cut.
    for (bool cut = true; cut && !name.empty();) {
        cut = false;
        for (auto space : spaces) {
            if (name.starts_with(space)) name.remove_prefix(space.size()), cut = true;
            if (name.ends_with(space)) name.remove_suffix(space.size()), cut = true;
        }
    }
    return std::string(name);
}

// The length counts bytes: 33 Chinese characters of three bytes fit with 99, 34 do not with 102.
// With 31 presets one more is admitted, with 32 none.
bool LoopPresets3::admits(const Map& presets, const std::string& name) {
    return !name.empty() && name.size() <= maxNameBytes && !presets.contains(name) && presets.size() < maxPresets;
}

}  // namespace quillmar::routing
