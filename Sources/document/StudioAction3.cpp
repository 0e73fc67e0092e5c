/*
 * Turns an edit into a label in Chinese or English, and works out which edit it was when only the
 * documents before and after are at hand. The tests run from the whole document down to a single
 * track and stop at the first hit, so an edit that touches several things gets one label. Loop,
 * script, recording, proposal and agent are not results of that comparison and have to be named by
 * whoever makes the edit.
 */
#include "document/StudioAction3.h"

#include <vector>

#include "core/Lang.h"

namespace quillmar::document {

namespace {

struct Names {
    std::string_view zh;
    std::string_view en;
};

// Indexed by the enum's numeric value, so the rows must keep the order of StudioAction3.
constexpr std::array<Names, 20> names{{
    {"循环范围", "Loop range"},
    {"切换工程", "Project change"},
    {"改名", "Rename"},
    {"添加音轨", "Add tracks"},
    {"移除音轨", "Remove tracks"},
    {"调整音轨", "Track changes"},
    {"编辑音符", "Note edit"},
    {"编辑音频", "Audio edit"},
    {"编辑自动化", "Automation"},
    {"混音调整", "Mix change"},
    {"调整音色", "Instrument change"},
    {"调整效果器", "Effects change"},
    {"编辑小节", "Bar edit"},
    {"调整空间", "Reverb change"},
    {"调整母带", "Master change"},
    {"应用脚本", "Script"},
    {"插入录音", "Insert recording"},
    {"写入 Strudel", "Strudel edit"},
    {"应用编曲方案", "Arrangement"},
    {"应用 Agent 编辑", "Agent edit"},
}};

}  // namespace

std::string_view name(StudioAction3 action, bool english) {
    // The modulo keeps a value outside the enum inside the table: 20 wraps to row 0.
    const Names& n = names[static_cast<std::size_t>(action) % names.size()];
    return english ? n.en : n.zh;
}

std::string_view name(StudioAction3 action) { return name(action, Lang::english()); }

StudioAction3 identify(const Opus& old, const Opus& now) {
    using A = StudioAction3;
    if (old.id != now.id) return A::project;
    if (old.strudelBinding != now.strudelBinding) return A::strudel;
    if (old.strudelOriginal != now.strudelOriginal) return A::strudel;
    const std::vector<Part3>& before = *old.parts;
    const std::vector<Part3>& after = *now.parts;
    // Once both size tests have passed the counts are equal, so the loop below can index both
    // lists with one i.
    if (after.size() < before.size()) return A::removeTrack;
    if (after.size() > before.size()) return A::addTrack;
    if (old.title != now.title) return A::title;
    if (old.bars != now.bars) return A::timeline;
    if (old.master != now.master) return A::master;
    if (old.halls != now.halls || old.rooms != now.rooms || old.impulses != now.impulses) return A::space;
    // Shared lists compare by identity first, so unchanged tracks of a one-track edit cost a few pointer
    // comparisons each.
    if (old.parts == now.parts) return A::tracks;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Part3& a = before[i];
        const Part3& b = after[i];
        if (a == b) continue;
        // Different ids at one position mean tracks were reordered or exchanged, so their contents
        // are not compared.
        if (a.id != b.id) return A::tracks;
        if (a.name != b.name) return A::title;
        if (a.notes != b.notes) return A::notes;
        if (a.clips != b.clips) return A::clips;
        if (a.curves != b.curves) return A::automation;
        if (a.rig != b.rig || a.rigCues != b.rigCues || a.au != b.au) return A::rig;
        if (a.instrument != b.instrument || a.tone != b.tone || a.piano != b.piano ||
            a.auInstrument != b.auInstrument || a.zones != b.zones || a.sample != b.sample || a.root != b.root)
            return A::tone;
        return A::mix;
    }
    return A::tracks;
}

}  // namespace quillmar::document
