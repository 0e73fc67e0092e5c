/*
 * Keeps a fixed table of the studio's tools and answers questions about them: texts, tips,
 * availability, dock tabs, directory groups and a search in two languages. The enumerator's value
 * is the row number, so the enum and the table must keep the same order; titles, copies and the
 * search all go through that one lookup. A directory listing takes a group's member list and
 * filters it with the word search of the single tool, with special cases for an empty query and
 * for the advanced group.
 */
#include "tools/StudioTool3.h"

#include <algorithm>

#include "core/Lang.h"
#include "core/Text.h"

namespace quillmar::tools {

namespace {

// One catalogue row. The tool repeats the row's position: allTools and the parser read it from the
// row, while entry() relies on the position alone.
struct Entry {
    StudioTool3 tool;
    std::string_view raw;
    ToolCopy3 copy;
};

using T = StudioTool3;

// Titles, symbols and keywords, in catalogue order.
const std::array<Entry, toolCount> entries{{
    {T::learn, "learn", {"学习中心", "Learning center", "book", "教程 课程 练习 practice lessons"}},
    {T::earPractice, "earPractice",
     {"练一句", "Ear practice", "ear",
      "钢琴 练耳 听音 听辨 听力 练习 弹一句 玉阶听泉 跟弹 piano ear training echo melody listen play back Jade Steps"}},
    {T::instruments, "instruments",
     {"乐器演奏", "Play instruments", "pianokeys", "钢琴 吉他 双排 琴键 乐器库 扒曲 转写 转谱 piano keyboard guitar library transcribe transcription"}},
    {T::record, "record",
     {"录音", "Record", "record.circle", "声卡 话筒 跟录 麦克风 输入 audio input interface MIDI 4-bar microphone"}},
    {T::loop, "loop", {"循环", "Loop", "repeat", "重复 片段 repeat"}},
    {T::take, "take", {"插入演奏", "Insert take", "waveform.badge.plus", "演奏台 新轨 performance"}},
    {T::notes, "notes",
     {"音符", "Notes", "music.quarternote.3", "量化 调号 钢琴卷帘 piano roll quantize transpose"}},
    {T::meter, "meter", {"拍号与速度", "Meter & Tempo", "metronome", "BPM 节拍 time signature"}},
    {T::automation, "automation",
     {"自动化", "Automation", "point.topleft.down.to.point.bottomright.curvepath", "曲线 音量 volume curves"}},
    {T::audio, "audio", {"波形", "Audio", "waveform", "剪辑 片段 转谱 转写 waveform clips trim transcribe transcription"}},
    {T::importAudio, "importAudio", {"导入音频", "Import audio", "waveform.badge.plus", "WAV 录音 sample"}},
    {T::tracks, "tracks",
     {"音轨操作", "Track actions", "music.note.list",
      "新建 添加 复制 移除 改名 排序 add new duplicate rename move remove"}},
    {T::mixer, "mixer",
     {"混音台", "Mixer", "slider.vertical.3", "音量 声像 推子 独奏 静音 volume pan solo mute"}},
    {T::tone, "tone", {"音色与效果", "Tone & FX", "guitars", "采样 音源 场景 voice sample multisample scenes"}},
    {T::blueprint, "blueprint",
     {"效果器蓝图", "Effects blueprint", "point.3.connected.trianglepath.dotted", "踏板 并联 线路 guitar pedal rig routing"}},
    {T::compare, "compare", {"效果器对比", "Compare rigs", "arrow.left.arrow.right", "吉他 A/B guitar audio"}},
    {T::units, "units", {"LV2 插件", "LV2 plug-ins", "puzzlepiece.extension", "LV2 插件 plug-in plugins effects"}},
    {T::space, "space", {"空间", "Space", "building.columns", "混响 厅堂 发送 reverb room hall sends"}},
    {T::master, "master", {"母带", "Master", "dial.medium", "输出 测量 声卡 电平 压缩 audio output loudness"}},
    {T::projects, "projects",
     {"工程与示范", "Projects and demos", "music.note.house",
      "新建 空白 改名 复制 示例 江月 玉阶听泉 卡农 new blank rename copy Jade Steps Canon Jiangyue"}},
    {T::open, "open", {"打开工程", "Open project", "folder", "导入 JSON MIDI MusicXML ABC import"}},
    {T::save, "save", {"保存版本", "Save version", "square.and.arrow.down", "备份 backup"}},
    {T::versions, "versions", {"版本库和比较", "Versions and comparison", "clock.arrow.circlepath", "恢复 备份 restore backup"}},
    {T::export_, "export",
     {"导出", "Export", "square.and.arrow.up",
      "乐谱 五线谱 简谱 六线谱 WAV JSON MIDI MusicXML notation staff tab stems"}},
    {T::settings, "settings",
     {"设置", "Settings", "gearshape", "偏好 语言 皮肤 提示 主题 采样率 位深 preferences language themes tips WAV"}},
    {T::strudel, "strudel",
     {"Strudel 工作区", "Strudel workspace", "rectangle.split.3x1", "脚本 编曲 代码 patterns code IDE live"}},
    {T::script, "script",
     {"JavaScript 脚本", "JavaScript editor", "chevron.left.forwardslash.chevron.right", "脚本编曲 JS 代码 script"}},
    {T::arrange, "arrange", {"AI 编曲", "AI Arrange", "sparkles", "方案 编曲插件 提案 agent plug-in plugins"}},
}};

// Nothing is searched or bounds-checked: learn reads row 0 and arrange row 27. A new tool needs
// the same place in the enum and in the table, and a larger toolCount; a count raised without a
// row leaves an empty row at the end.
const Entry& entry(StudioTool3 tool) { return entries[static_cast<std::size_t>(tool)]; }

// Compares against plain ASCII blanks, independent of the locale. No byte of a multi-byte UTF-8
// character equals one of them, so splitting cannot cut a Chinese character in half.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The words are views into the query, so its text must outlive the result. Runs of blanks give no
// empty words: "  piano  roll " yields "piano" and "roll".
std::vector<std::string_view> words(std::string_view query) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < query.size()) {
        while (i < query.size() && isSpace(query[i])) ++i;
        std::size_t start = i;
        while (i < query.size() && !isSpace(query[i])) ++i;
        // After trailing blanks both positions stand at the end of the query; the test keeps that
        // empty stretch out.
        if (i > start) out.push_back(query.substr(start, i - start));
    }
    return out;
}

}  // namespace

// Copied from the table at start-up. It must stay below the table in this source file, since that
// order makes sure the rows are initialised before they are read.
const std::array<StudioTool3, toolCount> allTools = [] {
    std::array<StudioTool3, toolCount> all{};
    for (std::size_t i = 0; i < entries.size(); ++i) all[i] = entries[i].tool;
    return all;
}();

const std::array<StudioTool3, 8> editors{T::notes, T::automation, T::mixer, T::meter,
                                         T::audio, T::tone,       T::space, T::master};

std::string_view raw(StudioTool3 tool) { return entry(tool).raw; }

// Compares case-sensitively with the stored text, which for one tool differs from the enumerator:
// "export" gives T::export_, while "export_" gives none.
std::optional<StudioTool3> parseStudioTool3(std::string_view raw) {
    for (const Entry& e : entries)
        if (e.raw == raw) return e.tool;
    return std::nullopt;
}

const ToolCopy3& copy(StudioTool3 tool) { return entry(tool).copy; }

std::string_view title(StudioTool3 tool, bool english) { return english ? copy(tool).en : copy(tool).zh; }

// The default case also silences the compiler about a missing enumerator, so a tool added to the
// editors needs its tip added here by hand.
std::string tip(StudioTool3 tool) {
    switch (tool) {
        case T::notes: return tr2("先选一轨，再点格子添一个音。用撤销听听前后的区别。",
                                  "Select a track and tap the grid to add a note. Undo to hear the difference.");
        case T::meter: return tr2("降低第一小节的速度，跟着数四拍。", "Slow down the first bar and count along.");
        case T::automation:
            return tr2("给伴奏画一条渐弱的音量线，听听主旋律何时清晰起来。",
                       "Fade the backing track and listen for the melody coming through.");
        case T::audio: return tr2("导入一段录音，放大波形，找出第一个音的起点。",
                                  "Import a recording and zoom in to find the first attack.");
        case T::mixer: return tr2("点 S 单独听一轨，再点一次听它和其他乐器怎样配合。",
                                  "Tap S to hear one track. Tap again to hear it with the ensemble.");
        case T::tone: return tr2("保留音符，换个音色。留意同一个音消失得有多快。",
                                 "Change the voice and listen to how long the same note rings.");
        case T::space: return tr2("在混音台慢慢推高发送 A，听乐器离你有多远。",
                                  "Raise send A in the mixer. How far away does the instrument sound?");
        case T::master: return tr2("导出前先测量整曲，给最响的地方留一点余量。",
                                   "Measure the mix before export. Leave headroom for the loudest passage.");
        default: return {};
    }
}

// Two tools have a condition, and each looks at its own argument only; for the rest both arguments
// are ignored and the result is none.
std::optional<std::string> unavailable(StudioTool3 tool, int instrument, bool hasTake) {
    if (tool == T::compare && instrument != 1 && instrument != 4)
        return tr2("先选吉他或音频轨", "Select a guitar or audio track");
    if (tool == T::take && !hasTake) return tr2("先在演奏台录一段", "Record a performance first");
    return std::nullopt;
}

// Both languages are searched whatever the interface shows. A word may match inside a longer one
// and the order is free: "roll quant" finds the notes tool through "piano roll quantize".
bool matches(StudioTool3 tool, std::string_view query) {
    const ToolCopy3& c = copy(tool);
    std::string searched;
    // A query word holds no blank, so the blanks put between the fields stop it from matching
    // across the end of one and the start of the next.
    searched.append(c.zh).append(" ").append(c.en).append(" ").append(c.terms);
    const std::string folded = text::fold(searched);
    for (std::string_view word : words(query))
        if (folded.find(text::fold(word)) == std::string::npos) return false;
    return true;
}

// The distance from the front of the array is the tab number: meter stands fourth, so it gives 3.
// Reordering the editors therefore renumbers the tabs.
std::optional<int> editorTab(StudioTool3 tool) {
    const auto found = std::find(editors.begin(), editors.end(), tool);
    if (found == editors.end()) return std::nullopt;
    return static_cast<int>(found - editors.begin());
}

// Without a default case the compiler can warn about a group that is not handled; the return after
// the switch serves only values outside the enum.
std::string_view raw(ToolGroup3 group) {
    switch (group) {
        case ToolGroup3::play: return "play";
        case ToolGroup3::edit: return "edit";
        case ToolGroup3::sound: return "sound";
        case ToolGroup3::project: return "project";
        case ToolGroup3::advanced: return "advanced";
    }
    return {};
}

std::string title(ToolGroup3 group) {
    switch (group) {
        case ToolGroup3::play: return tr2("演奏与练习", "Play and practice");
        case ToolGroup3::edit: return tr2("编曲与音轨", "Arrange and edit");
        case ToolGroup3::sound: return tr2("声音与混音", "Sound and mix");
        case ToolGroup3::project: return tr2("工程与设置", "Project and settings");
        case ToolGroup3::advanced: return tr2("进阶工具", "Advanced");
    }
    return {};
}

// The lists are built on the first call and live until the program ends, so the reference may be
// kept. The group's value picks the list, and each tool stands in exactly one of them.
const std::vector<StudioTool3>& members(ToolGroup3 group) {
    static const std::array<std::vector<StudioTool3>, 5> lists{{
        {T::learn, T::earPractice, T::instruments, T::record, T::loop, T::take},
        {T::notes, T::meter, T::automation, T::audio, T::importAudio, T::tracks},
        {T::mixer, T::tone, T::blueprint, T::compare, T::units, T::space, T::master},
        {T::projects, T::open, T::save, T::versions, T::export_, T::settings},
        {T::strudel, T::script, T::arrange},
    }};
    return lists[static_cast<std::size_t>(group)];
}

// A single blank is not an empty query: it holds no words, so each member matches and the whole
// group is listed, whatever `expanded` says.
std::vector<StudioTool3> matches(ToolGroup3 group, std::string_view query, bool expanded) {
    const std::vector<StudioTool3>& all = members(group);
    if (query.empty()) {
        const bool shown = group == ToolGroup3::advanced ? expanded : !expanded;
        return shown ? all : std::vector<StudioTool3>{};
    }
    // None of the advanced tools has these words in its own texts, so without this branch a search
    // for the group's name would list nothing.
    if (group == ToolGroup3::advanced) {
        // The aliases are compared whole, so "advanced " searches instead.
        const std::string lowered = text::fold(query);
        for (std::string_view alias : {"进阶", "进阶工具", "高级", "advanced"})
            if (lowered == alias) return all;
    }
    // The hits keep the order of the member list; there is no ranking.
    std::vector<StudioTool3> out;
    for (StudioTool3 t : all)
        if (matches(t, query)) out.push_back(t);
    return out;
}

}  // namespace quillmar::tools
