#pragma once

#include <string>
#include <string_view>
#include <vector>

// The choice lists behind the tracks, projects and export tools: each only turns a choice into a request
// text for its host; whether the request may run is the dispatcher's to decide.
namespace quillmar::window {

struct Option3 {
    std::string title{};
    std::string request{};  // as StudioRequest3::parse reads it; empty for none
    bool enabled = true;
    bool destructive = false;
    std::string symbol{};           // a symbol shown beside the title; empty for none
    std::vector<Option3> entries{}; // a submenu's choices
    bool submenu = false;
    bool heading = false;         // plain text, not a choice
};

struct Family3 {
    std::string title;
    std::vector<Option3> instruments;
};

// The demos: Jiangyue, Rock Canon, Jade Steps.
std::vector<Option3> demos3();
// New tracks: the audio track, then one family per name of the shown language in code-point order,
// each with its instruments in catalogue order.
Option3 audioTrack3();
std::vector<Family3> trackFamilies3(bool english);
// Changes of the selected track, with their disabled rules.
std::vector<Option3> trackChanges3(int count, int index);
// Export kinds; the stereo WAV title carries the desk's rate and bit depth. An empty request is the
// separator; the WAV tail picker stands after the selected-track WAV.
std::vector<Option3> exportOptions3(int rate, int bits);
// The WAV tail choices for a project this many seconds long: "Off", then 1 … 12 seconds; n is disabled
// once the project and its tail would pass 15 minutes.
std::vector<Option3> wavTails3(double duration, bool english);

// What the project menu is built from.
struct ProjectMenu3 {
    bool compact = false;
    std::string title;            // the project title as shown (its English form where the label table has one)
    bool compareRigs = false;     // the selected track is a guitar or voice track
    bool hasTake = false;         // the stage holds a last take
    bool agentEnabled = false;
    bool english = false;
};

// The request text of the agent switch, which the menu's host runs itself rather than through `perform`.
inline constexpr std::string_view agentRequest3 = "agent";

// The project menu, top to bottom: the title (compact only), compare rigs, the learning centre, new, open,
// the demos, the take, the stage copy, save, versions, rename, settings and the advanced tools with the
// agent switch.
std::vector<Option3> projectMenu3(const ProjectMenu3& state);

}  // namespace quillmar::window
