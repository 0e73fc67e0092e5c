/*
 * Turns stored Chinese texts into English for display and works out which of the two languages a
 * session starts in. Lookups go through one table, built on first use from `labelPairs` by
 * `labelTable`. `label` needs an exact match of the whole text, while `displayStatus` falls back
 * to rewriting known phrases inside the message. The one-argument forms of those two read the
 * language from `Lang`; `initialEnglish` only returns a choice, which its caller has to put into
 * effect.
 */
#include "frame/Language.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/Catalogue.h"
#include "core/GuitarRig.h"
#include "core/Hall.h"
#include "core/Lang.h"

namespace quillmar::frame {

namespace {

// Order matters where one key contains another: the longer must come first. "P1（Piano）第 3 小节"
// becomes "P1 (Piano), bar 3." only because "）第 " is replaced before "）"; likewise "MusicXML 第 "
// has to precede " 第 ".
constexpr std::array<LabelPair, 30> fragments{{
    {"超出所选音色范围", "is outside the instrument range"},
    {"力度 ", "Velocity "},
    {"录制中 · ", "Recording · "},
    {" 通道", " channels"},
    {"分轨 · ", "Stem · "},
    {"保存失败 · ", "Could not save · "},
    {"MIDI 连接失败", "MIDI connection failed"},
    {"声卡无法连接", "Interface connection failed"},
    {"LV2 插件渲染失败", "LV2 plug-in render failed"},
    {"无法连接 LV2 输入", "Could not connect LV2 input"},
    {"LV2 乐器拒绝 MIDI 消息", "LV2 instrument rejected MIDI message"},
    {"存在超出音域、时值或工程长度的音符", " contains notes outside the allowed pitch or time range."},
    {"同时发声音符过多", " has too many simultaneous notes."},
    // The reasons a MIDI connection fails for (platform::midiFailureText).
    {"找不到 MIDI 音序器", "MIDI sequencer not found"},
    {"MIDI 音序器不可用", "MIDI sequencer unavailable"},
    {"无权使用 MIDI 音序器", "no permission to use the MIDI sequencer"},
    {"MIDI 设备正忙", "MIDI device busy"},
    {"MIDI 音序器暂时无响应", "MIDI sequencer not responding"},
    {"MIDI 端口无效", "invalid MIDI port"},
    {"MIDI 资源不足", "out of MIDI resources"},
    {"打开的文件过多", "too many open files"},
    {"未知错误", "unknown error"},
    // The MusicXML reader's refusals that say where: the line the parser stopped at, or the part and bar
    // of a note without a valid duration ("声部 P1（Piano）第 3 小节", or "声部 P1 第 3 小节" unnamed).
    {"MusicXML 第 ", "MusicXML line "},
    {" 行解析失败", " could not be parsed."},
    {"MusicXML 缺少合法时值：声部 ", "A MusicXML note has no valid duration: part "},
    {"）第 ", "), bar "},
    {" 第 ", ", bar "},
    {" 小节", "."},
    {"（", " ("},
    {"）", ")"},
}};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty key matches at every position, so the loop below would never end.
    if (from.empty()) return;
    std::size_t at = 0;
    // Resume after the inserted text so a replacement is never matched again.
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// The language subtag of a BCP 47 tag or POSIX locale name, lower-cased.
std::string languageCode(std::string_view tag) {
    // Without a separator `end` is npos and the whole tag is the code; "zh_CN.UTF-8" is cut at the
    // underscore, giving "zh".
    std::size_t end = tag.find_first_of("-_.@");
    std::string code(tag.substr(0, end));
    for (char& c : code)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return code;
}

}  // namespace

LabelTable labelTable(std::span<const LabelPair> pairs) {
    LabelTable table;
    // Keys and values are copied into owned strings, so the table does not depend on the storage
    // the pairs view.
    for (const LabelPair& pair : pairs) table.insert_or_assign(std::string(pair.zh), std::string(pair.en));
    return table;
}

// The pairs are only views: the texts behind them must outlive the returned vector.
std::vector<LabelPair> labelPairs() {
    std::vector<LabelPair> pairs(displayLabels().begin(), displayLabels().end());
    const auto& zh = cn();
    const auto& english = en();
    // Names are paired by index, so both lists must keep the same order; entries beyond the
    // shorter list get no label.
    for (std::size_t i = 0; i < zh.size() && i < english.size(); ++i) {
        auto index = static_cast<std::int64_t>(i);
        pairs.push_back({zh[i], english[i]});
        pairs.push_back({family(index, false), family(index, true)});
    }
    for (PianoVoice voice : allPianoVoices) pairs.push_back({title(voice, false), title(voice, true)});
    // The plug-in host also emits this fragment whole, for a plug-in it cannot host in this process.
    pairs.push_back({"LV2 插件渲染失败", "LV2 plug-in render failed"});
    for (const HallPreset& preset : Hall::presets()) pairs.push_back({preset.cn, preset.en});
    for (const RigPreset& preset : GuitarRig::presets()) pairs.push_back({preset.cn, preset.en});
    return pairs;
}

const LabelTable& labels() {
    static const LabelTable table = labelTable(labelPairs());
    return table;
}

std::optional<std::string_view> englishLabel(std::string_view zh) {
    const LabelTable& table = labels();
    auto found = table.find(zh);
    if (found == table.end()) return std::nullopt;
    // The view points into the static table, which never changes after it is built, so callers may
    // keep it.
    return std::string_view(found->second);
}

std::string label(std::string_view zh, bool english) {
    if (english)
        if (auto found = englishLabel(zh)) return std::string(*found);
    return std::string(zh);
}

std::string label(std::string_view zh) { return label(zh, Lang::english()); }

std::span<const LabelPair> statusFragments() { return fragments; }

std::string displayStatus(std::string_view text, bool english) {
    if (!english) return std::string(text);
    // Tried before the fragments, which could otherwise rewrite part of a text that has its own
    // label.
    if (auto found = englishLabel(text)) return std::string(*found);
    std::string out(text);
    // Each pass works on the result of the one before: "保存失败 · MIDI 端口无效" ends as "Could not save
    // · invalid MIDI port". Text that matches no fragment stays Chinese.
    for (const LabelPair& pair : fragments) replaceAll(out, pair.zh, pair.en);
    return out;
}

std::string displayStatus(std::string_view text) { return displayStatus(text, Lang::english()); }

bool fallbackEnglish(std::optional<std::string_view> language) {
    if (!language) return true;
    return languageCode(*language) != "zh";
}

bool initialEnglish(std::span<const std::string> uiLanguages) {
    if (uiLanguages.empty()) return fallbackEnglish(std::nullopt);
    // Only the first preference counts: "en-US" followed by "zh-CN" gives English.
    return fallbackEnglish(std::string_view(uiLanguages.front()));
}

bool initialEnglish(platform::Defaults& defaults, std::span<const std::string> uiLanguages) {
    bool fallback = initialEnglish(uiLanguages);
    defaults.registerDefaults({{std::string(englishKey), platform::DefaultsValue(fallback)}});
    std::optional<platform::DefaultsValue> stored = defaults.object(englishKey);
    if (stored)
        if (const bool* value = std::get_if<bool>(&*stored)) return *value;
    return fallback;
}

}  // namespace quillmar::frame
