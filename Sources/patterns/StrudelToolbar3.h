#pragma once

#include <string>

namespace quillmar::patterns {

// What the workspace's command bar draws from, rebuilt from the panel on every change. The buttons'
// enabling and the write button's help follow from these four fields alone, so the bar cannot disagree
// with itself.
struct StrudelToolbar3 {
    // `missing`: no take of the current pattern; `unchanged`: the take's project equals the open one;
    // `changed`: a take that would change the project.
    enum class Preview { missing, unchanged, changed };
    Preview preview = Preview::missing;
    bool busy = false;
    bool playing = false;
    // The chosen audition cannot be played (its clip carries a blocking reason).
    bool blocked = false;

    // While playing, Listen is Stop and always works; otherwise it needs an idle, playable audition (with
    // no take it previews first and then listens).
    bool canListen() const noexcept { return playing || !(busy || blocked); }
    bool canWrite() const noexcept { return preview == Preview::changed && !busy; }
    // The write button's help; `writeLabel` is the button's own label, shown once there is something to write.
    std::string applyHelp(const std::string& writeLabel, bool english) const {
        if (busy) return english ? "Rendering…" : "正在渲染…";
        if (preview == Preview::missing)
            return english ? "Listen or preview before writing to the project." : "先试听或预览，再写入工程。";
        if (preview == Preview::unchanged) return english ? "Linked tracks are up to date." : "关联轨已是最新。";
        return writeLabel;
    }
    friend bool operator==(const StrudelToolbar3&, const StrudelToolbar3&) = default;
};

}  // namespace quillmar::patterns
