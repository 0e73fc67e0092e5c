/*
 * Checks the translation of Chinese interface texts into English and the choice of the language at
 * startup. A fixed table of label pairs comes first; the catalogue, hall and rig names join it in
 * one lookup table, which label searches for whole texts. displayStatus tries that whole match and
 * then replaces known fragments, so texts with numbers or names in them can be translated as well.
 * Both can take the language as an argument or follow the process-wide switch in Lang, which tests
 * must put back. The startup tests show a stored Boolean going before the system's language list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Catalogue.h"
#include "core/GuitarRig.h"
#include "core/Hall.h"
#include "core/Lang.h"
#include "frame/Language.h"
#include "platform/defaults/fake/MemoryDefaults.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

// Restores the process-wide switch whatever a test sets.
struct LanguageScope {
    // Initialized before the constructor body runs, so it holds the old setting and not the one
    // being set.
    bool before = Lang::english();
    explicit LanguageScope(bool english) { Lang::setEnglish(english); }
    ~LanguageScope() { Lang::setEnglish(before); }
};

}  // namespace

TEST(Labels, FixedTableHas194DistinctKeysInStoredOrder) {
    auto fixed = displayLabels();
    // Fatal, so that the checks below do not run against a table of the wrong length.
    ASSERT_EQ(fixed.size(), 194u);
    std::set<std::string_view> keys;
    for (const LabelPair& pair : fixed) {
        EXPECT_FALSE(pair.zh.empty());
        EXPECT_FALSE(pair.en.empty()) << pair.zh;
        keys.insert(pair.zh);
    }
    // A set drops repeats, so a full count proves the keys distinct. A repeated key would
    // otherwise go unnoticed, because building the lookup table lets the later pair replace the
    // earlier one.
    EXPECT_EQ(keys.size(), 194u);

    // Spot checks across the groups, including the texts with punctuation that is easy to mistype.
    struct Case {
        std::size_t index;
        std::string_view zh;
        std::string_view en;
    };
    // The index is part of each expectation: inserting or moving a row in the fixed table shifts
    // the ones after it and fails here even when its texts are right.
    const Case cases[] = {
        {0, "烟雨渡 · 江月", "Jiangyue"},
        {3, "未命名作品", "Untitled"},
        {8, "双弦回声 · D 大调摇滚卡农", "Twin Echoes · Rock Canon in D"},
        {9, "选择音轨与位置，双击轨名可重命名", "Select a track and position. Double-click a name to rename it."},
        {23, "系统音频输出不可用，可导出 WAV 试听", "Audio output unavailable. Export a WAV to listen."},
        {24, "主歌", "Verse"},
        {41, "远磬", "Chimes"},
        {57, "延音踏板", "Sustain"},
        {68, "弦乐轮奏", "Strings"},
        {76, "华彩 · 短延迟", "Cadenza · Slapback"},
        {84, "正在连接…", "Connecting…"},
        {104, "已保留本次录音", "Take saved"},
        {115, "此 LV2 插件不支持 44.1 kHz 浮点音频", "This LV2 plug-in does not support 44.1 kHz floating-point audio."},
        {122, "LV2 乐器输出异常", "Invalid LV2 instrument output."},
        {130, "请检查拍号与速度（20–320 BPM）", "Check the meter and tempo (20–320 BPM)."},
        {134, "最多 96 条独立音轨和 100000 个音符，轨道 ID 不能重复",
         "Use up to 96 tracks with unique IDs and 100,000 notes."},
        {148, "内嵌音频合计上限 180 MiB", "Embedded audio is limited to 180 MiB."},
        {158, "文件过大", "File too large."},
        {159, "脚本引用的音频不存在", "The script refers to missing audio."},
        {160, "脚本错误", "Script error"},
        {168, "单条 MIDI 控制曲线超过 8192 个事件", "A MIDI control lane exceeds 8,192 events."},
        {177, "乐谱过大，请分轨导出", "The score is too large. Export individual tracks."},
        {178, "循环区间无效", "Invalid loop range."},
        {183, "MIDI 音轨过多（最多 256 条）", "Too many MIDI tracks (at most 256)."},
        {184, "请选择 32 MB 以内、不含实体声明的 UTF-8 MusicXML",
         "Choose a UTF-8 MusicXML file of at most 32 MB without entity declarations."},
        {191, "不同声部的拍号不一致", "The parts have different time signatures."},
        {193, "轨道名称最多 1024 字节", "A track name holds at most 1,024 bytes."},
    };
    for (const Case& c : cases) {
        ASSERT_LT(c.index, fixed.size());
        EXPECT_EQ(fixed[c.index].zh, c.zh) << c.index;
        EXPECT_EQ(fixed[c.index].en, c.en) << c.index;
    }
}

TEST(Labels, LookupIsWholeAndExact) {
    EXPECT_EQ(englishLabel("未命名作品"), std::optional<std::string_view>("Untitled"));
    EXPECT_EQ(label("未命名作品", true), "Untitled");
    EXPECT_EQ(label("未命名作品", false), "未命名作品");
    // No trimming, no partial match, no case folding.
    for (std::string_view text : {" 未命名作品", "未命名作品 ", "未命名", "未命名作品作品", "audio", "", "我的曲子"}) {
        EXPECT_FALSE(englishLabel(text).has_value()) << text;
        // A text with no label comes back unchanged, even with English on, so a user's own title
        // is shown as typed.
        EXPECT_EQ(label(text, true), text);
    }
}

// The plug-in host and the players emit these texts whole; each must be found, or the English interface
// shows Chinese. The LV2 texts are read from the host's sources so a reworded message fails here.
TEST(Labels, FindTheMessagesThePluginHostAndPlayersEmit) {
    std::set<std::string> emitted;
    // QUILLMAR_SOURCE is joined to the folder names at compile time, so it must be a string
    // literal, and the source tree must still be there when the test runs.
    for (const char* folder : {QUILLMAR_SOURCE "/Sources/engine", QUILLMAR_SOURCE "/Sources/platform/plugins"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            // Each string literal holding the phrase, found by hand: std::regex recurses once per
            // character and overflows the stack on a long stretch of code without quotes.
            const std::string phrase = "LV2 插件";
            // Moving on by one byte finds further uses in the same file. Two hits inside one
            // literal yield the same text, which the set keeps once.
            for (std::size_t at = source.find(phrase); at != std::string::npos; at = source.find(phrase, at + 1)) {
                // The nearest quotes on either side of the phrase are taken as the ends of the
                // literal.
                const std::size_t open = source.rfind('"', at);
                const std::size_t close = source.find('"', at);
                const std::size_t lineStart = source.rfind('\n', at);
                if (open == std::string::npos || close == std::string::npos) continue;
                // An opening quote before the start of this line belongs to earlier code, as when
                // the phrase stands in a comment, so the hit is skipped.
                if (lineStart != std::string::npos && open < lineStart) continue;
                // A line break before the closing quote means the pair does not enclose one
                // literal. If no break follows, find gives npos, which is not below close, and the
                // text is kept.
                if (source.find('\n', open) < close) continue;
                emitted.insert(source.substr(open + 1, close - open - 1));
            }
        }
    }
    // Two known messages prove that the scan found something; with an empty set the loop below
    // would pass without checking a thing.
    EXPECT_TRUE(emitted.count("找不到此 LV2 插件"));
    EXPECT_TRUE(emitted.count("LV2 插件载入超时"));
    for (const std::string& text : emitted) {
        const std::optional<std::string_view> english = englishLabel(text);
        // Fatal, because the next line dereferences the result.
        ASSERT_TRUE(english) << text;
        EXPECT_NE(english->find("LV2 plug-in"), std::string_view::npos) << text;
    }

    struct Case {
        std::string_view zh;
        std::string_view en;
    };
    // Written out by hand because the scan collects only texts with its exact phrase: the
    // instrument message says 乐器 instead of 插件, and the loop range message names no plug-in at
    // all.
    const Case cases[] = {
        {"LV2 插件载入超时", "LV2 plug-in load timed out."},
        {"找不到此 LV2 插件", "LV2 plug-in not found."},
        {"请在后台渲染第三方 LV2 插件", "Render third-party LV2 plug-ins in the background."},
        {"LV2 乐器输出异常", "Invalid LV2 instrument output."},
        {"循环区间无效", "Invalid loop range."},
    };
    for (const Case& c : cases) EXPECT_EQ(englishLabel(c.zh), std::optional<std::string_view>(c.en)) << c.zh;
    // No row still names the macOS plug-in kind.
    for (const LabelPair& pair : displayLabels()) {
        EXPECT_EQ(pair.zh.find("Audio Unit"), std::string_view::npos) << pair.zh;
        EXPECT_EQ(pair.en.find("Audio Unit"), std::string_view::npos) << pair.en;
    }
}

TEST(Labels, HoldCatalogueVoicesHallsAndRigs) {
    const LabelTable& table = labels();
    // The two catalogue lists are paired by position, so their lengths must agree before one index
    // is used on both.
    ASSERT_EQ(cn().size(), en().size());
    for (std::size_t i = 0; i < cn().size(); ++i) {
        EXPECT_EQ(table.at(cn()[i]), en()[i]) << cn()[i];
        auto index = static_cast<std::int64_t>(i);
        EXPECT_EQ(table.at(family(index, false)), family(index, true));
    }
    EXPECT_EQ(table.at("钢琴"), "Piano");
    EXPECT_EQ(table.at("三角钢琴"), "Grand Piano");
    EXPECT_EQ(table.at("古典三角钢琴"), "Concert Grand");
    EXPECT_EQ(table.at("电钢琴 · 钟声"), "Bell Piano");
    EXPECT_EQ(table.at("击弦古钢琴"), "Clavinet");
    EXPECT_EQ(table.at("穹顶教堂"), "Cathedral");
    // Without this, an empty preset list would make the next loop pass with nothing compared.
    ASSERT_FALSE(GuitarRig::presets().empty());
    for (const RigPreset& preset : GuitarRig::presets()) EXPECT_EQ(table.at(preset.cn), preset.en);
    for (const HallPreset& preset : Hall::presets()) EXPECT_EQ(table.at(preset.cn), preset.en);
}

TEST(Labels, AreBuiltFixedFirstAndALaterKeyWins) {
    // Three pairs with one repeated key give two entries, and the repeated key keeps its last
    // English text.
    const LabelPair pairs[] = {{"主歌", "Verse"}, {"副歌", "Chorus"}, {"主歌", "Verse 2"}};
    LabelTable table = labelTable(pairs);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at("主歌"), "Verse 2");

    // The order matters because later pairs win: a catalogue, hall or rig name that repeats a
    // fixed key would replace its English text.
    std::vector<LabelPair> order = labelPairs();
    auto fixed = displayLabels();
    // Must be strictly greater, since the element just past the fixed pairs is read below.
    ASSERT_GT(order.size(), fixed.size());
    for (std::size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(order[i].zh, fixed[i].zh);
    // The catalogue follows the fixed pairs, the rig presets come last.
    EXPECT_EQ(order[fixed.size()].zh, cn()[0]);
    EXPECT_EQ(order.back().zh, GuitarRig::presets().back().cn);
    // Ties the shared table to the same pairs in the same order, so the order checks above hold
    // for real lookups too.
    EXPECT_EQ(labels(), labelTable(order));
}

TEST(Labels, FollowTheProcessSwitch) {
    {
        // Each block ends its scope before the next begins, so the switch is restored in between.
        // The calls below pass no language and therefore read the switch.
        LanguageScope scope(true);
        EXPECT_EQ(label("播放中"), "Playing");
        EXPECT_EQ(displayStatus("播放中"), "Playing");
    }
    {
        LanguageScope scope(false);
        EXPECT_EQ(label("播放中"), "播放中");
        EXPECT_EQ(displayStatus("力度 80"), "力度 80");
    }
}

TEST(DisplayStatus, PrefersTheWholeTextThenReplacesFragmentsInOrder) {
    ASSERT_EQ(statusFragments().size(), 30u);
    struct Case {
        std::string_view text;
        std::string_view english;
    };
    // What no fragment covers stays as it was: in the row on saving, 磁盘已满 remains Chinese while
    // the words before it and the full-width brackets change. An opening bracket becomes a space
    // and "(", so （a） turns into " (a)". Full-width commas and colons survive in several rows.
    const Case cases[] = {
        // A whole-text label wins over the fragments it contains.
        {"请检查拍号与速度（20–320 BPM）", "Check the meter and tempo (20–320 BPM)."},
        {"已取消", "Cancelled"},
        {"力度 96", "Velocity 96"},
        {"录制中 · 2 通道", "Recording · 2 channels"},
        {"C4 超出所选音色范围", "C4 is outside the instrument range"},
        {"保存失败 · 磁盘已满（写入）", "Could not save · 磁盘已满 (写入)"},
        {"「旋律」存在超出音域、时值或工程长度的音符", "「旋律」 contains notes outside the allowed pitch or time range."},
        {"「鼓」同时发声音符过多", "「鼓」 has too many simultaneous notes."},
        // Every occurrence of a fragment is replaced.
        {"力度 1，力度 2（a）（b）", "Velocity 1，Velocity 2 (a) (b)"},
        {"分轨 · 分轨 · ", "Stem · Stem · "},
        {"LV2 插件渲染失败：-50", "LV2 plug-in render failed：-50"},
        {"LV2 乐器拒绝 MIDI 消息 · MIDI 连接失败", "LV2 instrument rejected MIDI message · MIDI connection failed"},
        {"无法连接 LV2 输入；声卡无法连接", "Could not connect LV2 input；Interface connection failed"},
        // The sequencer's reasons in words.
        {"MIDI 连接失败（找不到 MIDI 音序器）", "MIDI connection failed (MIDI sequencer not found)"},
        // The MusicXML reader's refusals that say where, with the part named and unnamed.
        {"MusicXML 第 12 行解析失败", "MusicXML line 12 could not be parsed."},
        {"MusicXML 缺少合法时值：声部 P1（Piano）第 3 小节", "A MusicXML note has no valid duration: part P1 (Piano), bar 3."},
        {"MusicXML 缺少合法时值：声部 Bass 第 2 小节", "A MusicXML note has no valid duration: part Bass, bar 2."},
        {"", ""},
        {"没有对应的文字", "没有对应的文字"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayStatus(c.text, true), c.english) << c.text;
        // With English off the text must pass through untouched, brackets included.
        EXPECT_EQ(displayStatus(c.text, false), c.text);
    }
}

TEST(InitialEnglish, ChineseOnlyForTheLanguageCodeZh) {
    struct Case {
        std::vector<std::string> languages;
        bool english;
    };
    // The code is the part before the first hyphen or underscore and must be exactly zh:
    // zh_CN.UTF-8 counts as Chinese, while zho, which merely begins with those letters, does not.
    // An empty list or an empty entry gives English.
    const Case cases[] = {
        {{"zh-Hant-TW"}, false},
        {{"zh-Hans-CN", "en-US"}, false},
        {{"zh"}, false},
        {{"zh_CN.UTF-8"}, false},
        {{"en-US", "zh-CN"}, true},  // only the first entry counts
        {{"en-US"}, true},
        {{"ja"}, true},
        {{"yue"}, true},
        {{"yue-Hant-HK"}, true},
        {{"zho"}, true},
        {{"C"}, true},
        {{""}, true},
        {{}, true},
    };
    for (const Case& c : cases) {
        // front() on an empty vector is undefined, so the row without languages gets a made-up
        // name for the failure message.
        std::string first = c.languages.empty() ? "(none)" : c.languages.front();
        EXPECT_EQ(initialEnglish(c.languages), c.english) << first;
    }
    EXPECT_TRUE(fallbackEnglish(std::nullopt));
}

TEST(InitialEnglish, AStoredBooleanWinsAndAnythingElseCountsAsAbsent) {
    using platform::DefaultsValue;
    using platform::MemoryDefaults;
    const std::vector<std::string> chinese{"zh-Hant-TW"};
    const std::vector<std::string> english{"en-US"};
    struct Case {
        std::optional<DefaultsValue> stored;
        const std::vector<std::string>* languages;
        bool expected;
    };
    // Each stored value is set against its language list so that a wrong reading shows. The string
    // "true" taken as a Boolean would give English where Chinese is expected, and the integer 0
    // taken as false would give Chinese where English is expected.
    const Case cases[] = {
        {std::nullopt, &chinese, false},
        {std::nullopt, &english, true},
        {DefaultsValue(true), &chinese, true},
        {DefaultsValue(false), &english, false},
        {DefaultsValue(std::string("true")), &chinese, false},
        {DefaultsValue(std::int64_t{0}), &english, true},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        if (c.stored) defaults.set(englishKey, *c.stored);
        // Has to run before the checks below, because this call is also what registers the
        // fallback.
        EXPECT_EQ(initialEnglish(defaults, *c.languages), c.expected);
        // The fallback is registered, never stored; a stored value is left untouched.
        auto stored = defaults.stored();
        if (c.stored) {
            ASSERT_EQ(stored.count("english"), 1u);
            EXPECT_EQ(stored.at("english"), *c.stored);
        } else {
            EXPECT_EQ(stored.count("english"), 0u);
            // object() sees the registered fallback although stored() does not list it, so later
            // readers of the key get the same answer without anything having been saved.
            EXPECT_EQ(defaults.object(englishKey), std::optional<DefaultsValue>(c.expected));
        }
    }
}
