#pragma once

#include <string>
#include <vector>

// The choice lists behind the tracks, projects and export tools: each only turns a choice into a request
// text for its host; whether the request may run is the dispatcher's to decide.
namespace quillmar::window {

struct Option3 {
    std::string title;
    std::string request;  // as StudioRequest3::parse reads it; empty for none
    bool enabled = true;
    bool destructive = false;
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

}  // namespace quillmar::window
