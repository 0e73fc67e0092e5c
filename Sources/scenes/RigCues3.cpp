/*
 * Keeps the editing state of the rig cue panel and turns its actions into edits of the song's
 * scene list. The selection is held as an id and the cursor as a raw step, and both are resolved
 * against the current song whenever they are read. Saving, replacing and deleting work on a copy
 * of the list and pass it to change, which validates it, stops the stage, takes an undo snapshot
 * and only then assigns the song. Loading a cue and switching automation commit directly in that
 * same order.
 */
#include "scenes/RigCues3.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/Song.h"
#include "core/Text.h"
#include "stage/Studio.h"

namespace quillmar::scenes {

std::string location(std::int64_t step) {
    char buf[48];
    // Step 37 gives 37 / 16 + 1 = 3, then 5 / 4 + 1 = 2, then 37 % 4 + 1 = 2.
    std::snprintf(buf, sizeof buf, "%02lld.%lld.%lld", static_cast<long long>(step / 16 + 1),
                  static_cast<long long>(step % 16 / 4 + 1), static_cast<long long>(step % 4 + 1));
    return buf;
}

bool RigCues3::english() const { return studio_.enMode(); }

std::int64_t RigCues3::bars() const { return std::int64_t(studio_.song().chords.size()); }

std::int64_t RigCues3::clamp(std::int64_t s) const {
    const auto n = bars();
    // Without bars the upper bound would be -1, below the lower one, which std::clamp does not
    // permit.
    if (n == 0) return 0;
    return std::clamp<std::int64_t>(s, 0, n * stepsPerBar - 1);
}

// The stored cursor may lie beyond a song that has become shorter, so positions are read through
// here.
std::int64_t RigCues3::step() const { return clamp(cursor); }

std::int64_t RigCues3::maximum() const {
    const auto n = bars();
    if (n == 0) return 1;
    return std::min<std::int64_t>(n * stepsPerBar, std::int64_t(RigScene::maxScenes));
}

std::optional<RigScene> RigCues3::choice() const {
    if (!selected) return std::nullopt;
    // Looking the id up each time means a cue removed by an undo gives no choice instead of an
    // outdated copy.
    for (const RigScene& cue : studio_.song().scenes) {
        if (cue.id == *selected) return cue;
    }
    return std::nullopt;
}

std::optional<RigScene> RigCues3::occupied() const {
    const auto s = step();
    for (const RigScene& cue : studio_.song().scenes) {
        if (cue.step == s) return cue;
    }
    return std::nullopt;
}

bool RigCues3::collision() const {
    const auto there = occupied();
    return there && (!selected || there->id != *selected);
}

std::string RigCues3::entry() const {
    const std::string trimmed = QString::fromStdString(name).trimmed().toStdString();
    // Trimming comes first so that surrounding spaces do not use up the permitted length.
    return std::string(text::graphemePrefix(trimmed, cueNameLength));
}

void RigCues3::choose(const RigScene& cue, bool scroll) {
    selected = cue.id;
    name = cue.name;
    cursor = cue.step;
    // Callers that want to report something must set notice after choose, since it is cleared
    // here.
    notice.clear();
    if (scroll) reveal = cue.id;
}

void RigCues3::activate(std::int64_t s) {
    cursor = clamp(s);
    notice.clear();
    // With a cue selected, only the cursor moves, so that save can move that cue there. Otherwise
    // a cue already on the step becomes the selection.
    if (selected) return;
    if (const auto there = occupied()) {
        selected = there->id;
        name = there->name;
        cursor = there->step;
    }
}

void RigCues3::newCue() {
    const Song& song = studio_.song();
    const std::int64_t total = bars() == 0 ? 1 : bars() * stepsPerBar;
    if (std::int64_t(song.scenes.size()) >= maximum()) return;
    std::set<std::int64_t> used;
    for (const RigScene& cue : song.scenes) used.insert(cue.step);
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> barStart;
    const auto from = step();
    for (std::int64_t i = 0; i < total; ++i) {
        // The search starts at the cursor and wraps once round the song. In two bars with the
        // cursor on 5 it visits 5 to 31, then 0 to 4; if 16 is free it wins over a free 5. The
        // first free step is used only when no bar start is free.
        const std::int64_t c = (from + i) % total;
        if (used.count(c)) continue;
        if (!first) first = c;
        if (c % stepsPerBar == 0) {
            barStart = c;
            break;
        }
    }
    if (!first) return;
    focusEditor = true;
    cursor = barStart ? *barStart : *first;
    name.clear();
    selected.reset();
    notice.clear();
}

bool RigCues3::change(std::vector<RigScene> cues) {
    const std::int64_t last = bars() == 0 ? 0 : bars() * stepsPerBar - 1;
    bool ok = cues.size() <= RigScene::maxScenes;
    std::set<std::int64_t> steps;
    for (const RigScene& cue : cues) {
        if (!ok) break;
        // insert reports false for a step already seen, so two cues on one step reject the whole
        // list.
        ok = cue.step >= 0 && cue.step <= last && steps.insert(cue.step).second && cue.rig.valid();
    }
    if (!ok) {
        notice = english() ? "Check the cue positions and rigs." : "请检查小节位置和蓝图。";
        return false;
    }
    studio_.stop(true, false);
    // The snapshot must precede setSong, or undo would hold the new list instead of the old one.
    studio_.snapshot();
    std::stable_sort(cues.begin(), cues.end(), [](const RigScene& a, const RigScene& b) { return a.step < b.step; });
    Song song = studio_.song();
    song.scenes = std::move(cues);
    studio_.setSong(std::move(song));
    return true;
}

void RigCues3::save() {
    if (collision()) return;
    std::vector<RigScene> copy = studio_.song().scenes;
    const std::string typed = entry();
    if (const auto chosen = choice()) {
        for (RigScene& cue : copy) {
            if (cue.id != chosen->id) continue;
            cue.step = step();
            // An empty entry keeps the cue's existing name; its rig is not touched here either.
            if (!typed.empty()) cue.name = typed;
            const RigScene updated = cue;
            if (change(copy)) {
                choose(updated, true);
                notice = english() ? "Position and name updated" : "已更新位置与名称";
            }
            return;
        }
    }
    if (std::int64_t(copy.size()) >= maximum()) return;
    RigScene made;
    made.id = Uuid::make();
    made.step = step();
    made.name = !typed.empty() ? typed : (english() ? "Cue " : "快照 ") + location(made.step);
    made.rig = studio_.song().rig;
    // Where it is inserted does not matter, because change sorts by step.
    copy.insert(copy.begin(), made);
    if (change(std::move(copy))) {
        choose(made, true);
        notice = english() ? "Current rig captured" : "已保存当前蓝图";
    }
}

void RigCues3::confirm(const Action& action) {
    std::vector<RigScene> copy = studio_.song().scenes;
    const auto found = std::find_if(copy.begin(), copy.end(), [&](const RigScene& c) { return c.id == action.id; });
    // The cue may have gone while the question was open; then nothing happens.
    if (found == copy.end()) return;
    if (action.remove) {
        copy.erase(found);
        if (!change(std::move(copy))) return;
        // The editor is cleared only when it was showing the deleted cue.
        if (selected == action.id) {
            selected.reset();
            name.clear();
        }
        notice = english() ? "Cue deleted" : "已删除快照";
        return;
    }
    found->rig = studio_.song().rig;
    // Copied before the list is moved away, since found points into it.
    const RigScene replaced = *found;
    if (!change(std::move(copy))) return;
    choose(replaced, true);
    notice = english() ? "Cue sound replaced" : "已替换快照音色";
}

void RigCues3::load(const Uuid& id) {
    const auto& scenes = studio_.song().scenes;
    const auto found = std::find_if(scenes.begin(), scenes.end(), [&](const RigScene& c) { return c.id == id; });
    if (found == scenes.end()) return;
    // A copy is needed because setSong replaces the song that found points into.
    const RigScene cue = *found;
    studio_.stop(true, false);
    // An identical rig adds no undo step.
    if (cue.rig != studio_.song().rig) {
        studio_.snapshot();
        Song song = studio_.song();
        song.rig = cue.rig;
        studio_.setSong(std::move(song));
    }
    // Step 37 selects bar 2, counted from 0. The minimum holds a cue beyond the last bar inside
    // the song, and the maximum turns the -1 of an empty song into 0.
    const std::int64_t bar = std::max<std::int64_t>(std::min(cue.step / stepsPerBar, bars() - 1), 0);
    studio_.select(1, bar);
    studio_.setPage(0);
    studio_.setMode(0);
    studio_.setShowBoard(true);
    studio_.setSheetText("");
}

bool RigCues3::automation() const { return studio_.song().automation; }

void RigCues3::setAutomation(bool on) {
    // Setting the present value again neither stops the stage nor adds an undo step.
    if (on == automation()) return;
    studio_.stop(true, false);
    studio_.snapshot();
    Song song = studio_.song();
    song.automation = on;
    studio_.setSong(std::move(song));
}

}  // namespace quillmar::scenes
