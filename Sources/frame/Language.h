#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/defaults/Defaults.h"

// The Chinese → English label table and the pure parts of choosing the interface language. Texts that
// come from data (messages, names) are stored in Chinese and looked up here when the interface is English.
namespace quillmar::frame {

// The setting that holds the user's choice of language (true for English).
inline constexpr std::string_view englishKey = "english";

struct LabelPair {
    std::string_view zh;
    std::string_view en;
};

// The fixed labels in stored order: 192 pairs with distinct Chinese keys.
std::span<const LabelPair> displayLabels();

using LabelTable = std::map<std::string, std::string, std::less<>>;

// A table of the pairs, a later pair replacing the English of an earlier one with the same key.
LabelTable labelTable(std::span<const LabelPair> pairs);

// Every pair that goes into `labels`, in the order they are added.
std::vector<LabelPair> labelPairs();

// Whole Chinese text → English text, built once on first use and immutable afterwards (safe to read from
// any thread): the fixed labels, then instrument names and their families, piano voices, hall presets and
// guitar rig presets, a later key replacing an earlier one.
const LabelTable& labels();

// The English text stored under exactly `zh` (no trimming, no case folding), or nothing.
std::optional<std::string_view> englishLabel(std::string_view zh);

// `zh` as shown in the given language: in English its label when it has one, else `zh` unchanged.
std::string label(std::string_view zh, bool english);
// The same for the process-wide language switch (core/Lang.h).
std::string label(std::string_view zh);

// The phrase replacements of status messages, applied in this order.
std::span<const LabelPair> statusFragments();

// A status or error text as shown: unchanged in Chinese; in English the whole-text label when there is
// one, else the text with every occurrence of each status fragment replaced, fragment by fragment.
std::string displayStatus(std::string_view text, bool english);
std::string displayStatus(std::string_view text);

// The starting language when nothing is stored, from the first preferred interface language (a BCP 47 or
// POSIX tag such as "zh-Hant-TW", "en-US", "zh_CN.UTF-8"; none when the list is empty): Chinese only when
// its language code is "zh", English for any other code and for none.
bool fallbackEnglish(std::optional<std::string_view> language);
bool initialEnglish(std::span<const std::string> uiLanguages);

// The starting value of the switch: registers the fallback for "english" (a stored value wins over it)
// and reads the setting; a stored value that is not a Boolean counts as absent and is left as it is.
bool initialEnglish(platform::Defaults& defaults, std::span<const std::string> uiLanguages);

}  // namespace quillmar::frame
