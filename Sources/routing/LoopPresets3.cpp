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
#include "platform/defaults/Folders.h"

namespace quillmar::routing {

std::filesystem::path LoopPresets3::file() {
    return platform::Folders::data(folderName) / fileName;
}

LoopPresets3::Map LoopPresets3::read(const std::filesystem::path& path) {
    if (!Files3::exists(path)) return {};
    Bytes data;
    try {
        data = Files3::read(path, maxBytes);
    } catch (const FileTooLarge&) {
        throw Failure::invalid();
    }
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    json::Limits limits;
    limits.uniqueKeys = true;
    const json::Value root = json::parse(text, limits);
    Map presets;
    json::In(root).members([&](std::string_view name, const json::In& patch) {
        presets.emplace(std::string(name), LoopPatch3::fromJson(patch));
    });
    return presets;
}

void LoopPresets3::write(const Map& presets, const std::filesystem::path& path) {
    const auto folder = path.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw SystemFailure::of("无法创建文件夹", folder, error.value());
    auto root = json::Value::object(presets.size());
    for (const auto& [name, patch] : presets) root.set(name, patch.toJson());
    const std::string text = json::write(root);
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
    for (bool cut = true; cut && !name.empty();) {
        cut = false;
        for (auto space : spaces) {
            if (name.starts_with(space)) name.remove_prefix(space.size()), cut = true;
            if (name.ends_with(space)) name.remove_suffix(space.size()), cut = true;
        }
    }
    return std::string(name);
}

bool LoopPresets3::admits(const Map& presets, const std::string& name) {
    return !name.empty() && name.size() <= maxNameBytes && !presets.contains(name) && presets.size() < maxPresets;
}

}  // namespace quillmar::routing
