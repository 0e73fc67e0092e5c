/*
 * Holds a fixed table of what an agent can do per task and turns it, on request, into a JSON
 * report. The table supplies the rows of the report and the full set of live actions, which is
 * collected from it; the invitation and revision sets are written out by hand beside it and must
 * be kept in step. The report joins the rows asked for with a policy section built from those
 * three sets. Table and sets are built on first use, then stay unchanged and are handed out by
 * const reference.
 */
#include "automation/AgentCapabilities3.h"

#include "core/Lang.h"

#include "scripts/ScoreScript.h"

namespace quillmar::automation {

namespace {

using C = AgentCapabilities3::Coverage;
using List = std::vector<std::string>;

// Keeps the order given, so the lists of a row come out as the table writes them; the helper below
// follows the order of its set instead.
json::Value list(const std::vector<std::string>& items) {
    json::Value out = json::Value::array(items.size());
    for (const auto& item : items) out.push(item);
    return out;
}

template <class Set>
json::Value sorted(const Set& set) {
    json::Value out = json::Value::array(set.size());
    for (const auto& item : set) out.push(item);  // std::set keeps ascending byte order
    return out;
}

}  // namespace

// The words returned here are the ones parseCoverage accepts, so a new coverage level needs a line
// in both. The view points at a string literal and stays valid for the whole run.
std::string_view AgentCapabilities3::raw(Coverage coverage) {
    switch (coverage) {
    case Coverage::available: return "available";
    case Coverage::partial: return "partial";
    case Coverage::none: return "none";
    }
    // Reached only if the value matches no enumerator, as after a cast from an integer. With no
    // default label, a compiler that checks enum switches can still point out a missing case.
    return "none";
}

// Matches exact, case-sensitive words: "partial" gives Coverage::partial, while "Partial" gives
// nullopt, which keeps an unknown word apart from a real none.
std::optional<AgentCapabilities3::Coverage> AgentCapabilities3::parseCoverage(std::string_view raw) {
    if (raw == "available") return Coverage::available;
    if (raw == "partial") return Coverage::partial;
    if (raw == "none") return Coverage::none;
    return std::nullopt;
}

// A list with no entries is still written, as an empty array, so each row has the same seven keys
// and a reader need not test for them.
json::Value AgentCapabilities3::Task::json() const {
    json::Value out = json::Value::object(7);
    out.set("skillCLI", std::string(raw(cli)));
    out.set("javascript", std::string(raw(js)));
    out.set("commands", list(commands));
    out.set("methods", list(methods));
    out.set("live", list(live));
    out.set("edits", list(edits));
    out.set("invitation", list(invitation));
    return out;
}

// Rows fill Task by position: cli, js, commands, methods, live, edits, invitation. The last five
// share one type, so entries put in the wrong slot still compile, and a name in the live slot also
// enters fullActions. Two rows with the same key would not fail either: the map keeps just one of
// them.
const std::map<std::string, AgentCapabilities3::Task, std::less<>>& AgentCapabilities3::tasks() {
    // A function-local static is built on the first call, so fullActions can call this while
    // building its own set, without depending on the initialisation order of globals.
    static const std::map<std::string, Task, std::less<>> table{
        {"notes",
         {C::available, C::available,
          List{"catalog", "render --abc", "render --js", "studio --js", "studio --strudel", "studio --cycles",
               "studio --start-bar"},
          List{"studio.add", "studio.clone", "studio.part", "studio.note", "studio.transpose", "studio.importStrudel",
               "band.note", "band.chord", "band.pattern", "band.abc", "band.clear", "band.transpose", "band.piano"},
          List{}, List{"add", "clone", "note", "erase"}, List{"studioPropose"}}},
        {"phrases",
         {C::available, C::available, List{"studio --js"},
          List{"studio.quantizeBars", "studio.repeatBars", "studio.keySignature", "band.harmony", "band.section"},
          List{}, List{}, List{}}},
        {"tempo",
         {C::available, C::available, List{"studio --js", "render --js"},
          List{"studio.tempoRamp", "studio.curve", "studio.bar", "studio.at", "band.bars", "band.tempo"}, List{},
          List{"tempoRamp", "curve", "bar"}, List{}}},
        {"pedals",
         {C::available, C::available, List{"render --js", "studio --js", "studio --au-list", "studio --instruments"},
          List{"band.pedal", "band.routing", "band.rig", "band.scene", "studio.rig"}, List{}, List{"rig"}, List{}}},
        {"mix",
         {C::available, C::available, List{"studio --js", "render --js"},
          List{"studio.mix", "studio.room", "band.room", "band.send", "band.space", "band.track", "band.pan"}, List{},
          List{"master", "mix", "room"}, List{}}},
        {"media",
         {C::available, C::partial,
          List{"studio --audio", "studio --bank", "studio --zone", "studio --irA", "studio --irB", "render --voice",
               "render --transcribe"},
          List{"studio.part"}, List{}, List{}, List{}}},
        {"selection",
         {C::available, C::partial, List{"studio --from", "studio --scope", "studio --context", "studio --expect"},
          List{"studio.part"}, List{"studioStatus", "studioTrack"}, List{}, List{"studioProposalContext"}}},
        {"planning",
         {C::available, C::none, List{"studio --plan", "studio --plan-text", "studio --plugin"}, List{}, List{}, List{},
          List{"studioPropose"}}},
        {"intent", {C::partial, C::none, List{"studio --classify", "studio --plan-text"}, List{}, List{}, List{}, List{}}},
        {"preview",
         {C::available, C::none, List{"studio --proposal", "studio --only mix"}, List{}, List{"studioPreview"}, List{},
          List{"studioPropose"}}},
        {"comparison", {C::available, C::none, List{"studio --compare"}, List{}, List{}, List{}, List{}}},
        {"acceptance",
         {C::partial, C::partial, List{"studio --accept-proposal", "studio --only project"}, List{},
          List{"studioApply", "studioUndo", "studioRedo"}, List{}, List{}}},
        {"delivery",
         {C::available, C::partial,
          List{"studio --out", "studio --rate", "studio --bits", "studio --stems", "studio --only audio",
               "studio --only score", "studio --only strudel", "studio --only strudel-source", "render --stems",
               "render --out"},
          List{"studio.exportStrudel"}, List{}, List{}, List{}}},
        {"remix",
         {C::available, C::none, List{"studio --only mix", "studio --tail", "studio --remix"}, List{}, List{}, List{},
          List{}}},
        {"transport",
         {C::partial, C::partial, List{"live", "apply --play", "push --play"}, List{"band.loop"},
          List{"status", "play", "stop", "seek", "track", "hit", "loop", "metro", "studioPlay", "studioStop"}, List{},
          List{}}},
        {"devices", {C::available, C::none, List{"studio --devices"}, List{}, List{}, List{}, List{}}},
        {"recording", {C::partial, C::none, List{}, List{}, List{"record"}, List{}, List{}}},
        {"practice", {C::none, C::none, List{}, List{}, List{}, List{}, List{}}},
        {"appearance", {C::none, C::none, List{}, List{}, List{"board", "full", "fold", "mode"}, List{}, List{}}},
        {"projects",
         {C::partial, C::partial, List{"render --from", "studio --only project", "apply", "push"}, List{"band.title"},
          List{"apply", "project", "undo", "redo", "save", "studioSave"}, List{"rename", "title"}, List{}}},
    };
    return table;
}

// The union of the live lists, so a live action added to a task row joins this set with no further
// edit. The acceptance row, for example, brings in studioApply, studioUndo and studioRedo. A name
// listed by two tasks would appear once.
const std::set<std::string, std::less<>>& AgentCapabilities3::fullActions() {
    static const std::set<std::string, std::less<>> actions = [] {
        std::set<std::string, std::less<>> out;
        for (const auto& [name, task] : tasks()) out.insert(task.live.begin(), task.live.end());
        return out;
    }();
    return actions;
}

// These are the names in the invitation lists of the table: studioProposalContext under selection,
// studioPropose under notes, planning and preview. The set isn't derived, so a new name in a row
// has to be added here too. Neither name is in a live list, so this set and fullActions don't
// overlap.
const std::set<std::string, std::less<>>& AgentCapabilities3::invitationActions() {
    static const std::set<std::string, std::less<>> actions{"studioProposalContext", "studioPropose"};
    return actions;
}

// Each entry also stands in a live list of the table, which makes this a subset of fullActions. Of
// the live names that begin with studio, only studioStatus and studioStop are left out.
const std::set<std::string, std::less<>>& AgentCapabilities3::revisionActions() {
    static const std::set<std::string, std::less<>> actions{"studioTrack", "studioPreview", "studioApply", "studioPlay",
                                                            "studioUndo",  "studioRedo",    "studioSave"};
    return actions;
}

json::Value AgentCapabilities3::report(const std::optional<std::string>& task) {
    json::Value rows = json::Value::object();
    for (const auto& [name, row] : tasks())
        if (!task || *task == name) rows.set(name, row.json());
    // The table isn't empty, so having no rows means that a task was named and none matched. The
    // comparison is exact: "mix" gives one row, "Mix" ends here.
    if (rows.members().empty()) throw scripts::ScoreError(tr2("未知任务。运行 capabilities 可列出任务 ID。", "Unknown task. Run capabilities to list task IDs."));

    // The policy doesn't depend on the task asked for: its action sets cover the whole table even
    // when the report has a single row.
    json::Value policy = json::Value::object(11);
    policy.set("default", "deny");
    policy.set("fullActions", sorted(fullActions()));
    policy.set("revisionRequired", sorted(revisionActions()));
    policy.set("invitationActions", sorted(invitationActions()));
    policy.set("invitationEdits", list({"erase", "note"}));
    policy.set("invitationLimit", 1);
    // These five are spelled out as false, so a reader finds a plain answer instead of a missing
    // key. With the six members above they make 11.
    for (const char* key :
         {"invitationCanApply", "remoteMicrophone", "remoteDeviceRouting", "jsFileAccess", "jsNetworkAccess"})
        policy.set(key, false);

    json::Value out = json::Value::object(4);
    out.set("schema", 1);
    out.set("tasks", std::move(rows));
    out.set("discover", list({"capabilities", "help", "--help", "studio --help"}));
    out.set("policy", std::move(policy));
    return out;
}

}  // namespace quillmar::automation
