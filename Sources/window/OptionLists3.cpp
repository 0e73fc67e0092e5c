/*
 * Builds the window's choice lists as plain values: a title for the eye, a request text for the
 * host, and flags for how the entry shows. The lists are made anew on a call from the arguments,
 * the catalogue and the language, so a changed state needs a new call. Availability is worked out
 * here as `enabled`, while the request text itself carries no such condition. Submenus nest the
 * same type through `entries`, which is how the project menu takes in the demos list whole.
 */
#include "window/OptionLists3.h"

#include <algorithm>
#include <string_view>

#include "core/Catalogue.h"
#include "core/Lang.h"
#include "tools/StudioRouting3.h"
#include "tools/StudioTool3.h"

namespace quillmar::window {

std::vector<Option3> demos3() {
    using tools::ProjectAction3;
    std::vector<Option3> out;
    for (ProjectAction3 a : {ProjectAction3::jiangyue, ProjectAction3::canon, ProjectAction3::jade})
        out.push_back({tools::title(a), "project:" + std::string(tools::raw(a))});
    return out;
}

// This is the same request text that trackFamilies3 gives the instrument at catalogue index 4.
Option3 audioTrack3() { return {tr2("音频轨", "Audio track"), "add:4"}; }

std::vector<Family3> trackFamilies3(bool english) {
    const auto& zh = cn();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < zh.size(); ++i) names.push_back(family(static_cast<std::int64_t>(i), english));
    // std::string compares bytes, which for UTF-8 is code-point order.
    std::sort(names.begin(), names.end());
    // std::unique drops only neighbouring duplicates, so it depends on the sort before it. The
    // list starts with one name per instrument and ends with one per family.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<Family3> out;
    for (const std::string& name : names) {
        Family3 f{name, {}};
        // Scanning the whole catalogue again for each name keeps the instruments in catalogue
        // order inside a family, even where members of one family are not adjacent.
        for (std::size_t i = 0; i < zh.size(); ++i) {
            if (family(static_cast<std::int64_t>(i), english) != name) continue;
            // en() is read with an index bounded only by the size of cn(), so both tables must
            // have the same length and order.
            std::string title = english ? en()[i] : zh[i];
            if (i == 7 || i == 8) title += tr2(" · 实录", " · sampled");
            // The request holds the catalogue index, not the place within the family: a family's
            // second member at index 9 gives "add:9".
            f.instruments.push_back({title, "add:" + std::to_string(i)});
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<Option3> trackChanges3(int count, int index) {
    // The third value is `enabled` and the fourth `destructive`. With count 1 and index 0 only
    // duplicate and rename are enabled; at 95 tracks a duplicate is still offered and makes 96,
    // and the last remaining track cannot be removed.
    return {
        {tr2("复制音轨", "Duplicate track"), "duplicate", count <= 95},
        {tr2("轨道改名", "Rename track"), "rename", true},
        {tr2("上移", "Move up"), "up", index != 0},
        {tr2("下移", "Move down"), "down", index + 1 < count},
        {tr2("移除", "Remove"), "remove", count != 1, true},
    };
}

// Rate and bit depth go into the title only; the request stays "export:wav" whatever they are.
std::vector<Option3> exportOptions3(int rate, int bits) {
    return {
        {tr2("工程 JSON · 含音频", "Project JSON · includes audio"), "export:json"},
        {std::string(tr2("立体声 WAV", "Stereo WAV")) + " · " + std::to_string(rate) + " Hz / " + std::to_string(bits) + " bit",
         "export:wav"},
        {tr2("所选轨 WAV", "Selected track WAV"), "export:stem"},
        {tr2("MIDI 文件", "MIDI file"), "export:mid"},
        {"MusicXML", "export:musicxml"},
        {"", ""},
        {tr2("五线谱 · HTML", "Staff notation · HTML"), "export:staff"},
        {tr2("简谱 · HTML", "Numbered notation · HTML"), "export:number"},
        {tr2("吉他六线谱 · HTML", "Guitar tab · HTML"), "export:tab"},
    };
}

std::vector<Option3> wavTails3(double duration, bool english) {
    std::vector<Option3> out{{english ? "Off" : "关闭", "0", true}};
    // All twelve lengths stay listed and only `enabled` varies: at 890 seconds, 10 is enabled
    // because 890 + 10 is exactly 900, and 11 is not.
    for (int n = 1; n <= 12; ++n)
        out.push_back({std::to_string(n) + (english ? " s" : " 秒"), std::to_string(n), duration + n <= 900});
    return out;
}

std::vector<Option3> projectMenu3(const ProjectMenu3& state) {
    // Both languages read the one switch, so the items that follow the language setting and those that
    // follow the stage's flag never differ.
    const bool en = state.english;
    const auto pick = [en](const char* zh, const char* english) { return std::string(en ? english : zh); };
    // The heading and the submenu parents also have an empty request, so only their flags tell
    // them from a divider.
    const Option3 divider{"", ""};
    std::vector<Option3> out;
    if (state.compact) {
        Option3 title{state.title, ""};
        title.heading = true;
        out.push_back(std::move(title));
        out.push_back(divider);
    }
    if (state.compareRigs) out.push_back({pick("效果器对比", "Compare rigs"), "tool:compare"});
    Option3 learn{pick("学习中心", "Learning center"), "tool:learn"};
    learn.symbol = "book";
    out.push_back(std::move(learn));
    out.push_back(divider);
    out.push_back({pick("新建空白工程", "New blank project"), "project:blank"});
    out.push_back({pick("打开工程 · JSON / MIDI / MusicXML / ABC", "Open project · JSON / MIDI / MusicXML / ABC"),
                   "tool:open"});
    Option3 demos{pick("示范作品", "Demos"), ""};
    demos.submenu = true;
    demos.entries = demos3();
    out.push_back(std::move(demos));
    out.push_back(divider);
    // Without a take this entry stays in the menu but disabled, whereas compare rigs is left out
    // altogether when it does not apply.
    out.push_back({pick("插入演奏到新轨", "Insert take on new tracks"), "tool:take", state.hasTake});
    out.push_back({pick("从演奏台复制当前作品", "Copy current song from the performance desk"), "project:copyStage"});
    out.push_back(divider);
    out.push_back({pick("保存当前版本", "Save current version"), "tool:save"});
    out.push_back({pick("版本库和比较", "Versions and comparison"), "tool:versions"});
    out.push_back({pick("工程改名", "Rename project"), "project:rename"});
    out.push_back(divider);
    Option3 settings{pick("设置", "Settings"), "tool:settings"};
    settings.symbol = "gearshape";
    out.push_back(std::move(settings));
    Option3 advanced{pick("进阶工具", "Advanced"), ""};
    advanced.submenu = true;
    for (tools::StudioTool3 tool : {tools::StudioTool3::strudel, tools::StudioTool3::script, tools::StudioTool3::arrange}) {
        Option3 item{std::string(tools::title(tool, en)), "tool:" + std::string(tools::raw(tool))};
        item.symbol = std::string(tools::copy(tool).icon);
        advanced.entries.push_back(std::move(item));
    }
    // Both titles carry the same request, so the direction of the switch is not in the text and
    // has to come from the flag's current state.
    advanced.entries.push_back({state.agentEnabled ? pick("关闭本机 Agent 控制", "Disable local agent")
                                                   : pick("开启本机 Agent 控制", "Enable local agent"),
                                std::string(agentRequest3)});
    out.push_back(std::move(advanced));
    return out;
}

}  // namespace quillmar::window
