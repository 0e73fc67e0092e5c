// The action step of live control: the gate every request passes, then the stage actions.
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "automation/AgentBridge.h"
#include "automation/AgentCapabilities3.h"
#include "core/Json.h"
#include "automation/LiveControl.h"
#include "core/Catalogue.h"
#include "core/FailureText.h"
#include "desk/Desk3.h"
#include "stage/Studio.h"

namespace quillmar::automation {

namespace {

using Problem = LiveControl::Problem;
using Kind = json::Value::Kind;

// Compared both with the studio's selected track and with a note's `t`, so the two share one
// numbering; the same goes for `drumTrack`.
constexpr std::int64_t voiceTrack = 4;
constexpr std::int64_t drumTrack = 3;

// The parameter readers over one request.
struct Parameters {
    // A reference, not a copy: the message must outlive this reader, as it does in `stageAction`.
    const json::Value& request;

    // Refuses a key the action doesn't know, so a misspelt parameter is reported instead of
    // silently falling back to its default. An empty list means the request may carry `action`
    // alone.
    void fields(std::initializer_list<std::string_view> allowed) const {
        for (const auto& [key, value] : request.members()) {
            if (key == "action") continue;
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
                throw Problem("Unexpected command parameter");
        }
    }

    // Integral JSON numbers that fit 64 bits, 2 and 2.0 alike; never booleans.
    std::int64_t integer(std::string_view key, std::int64_t low, std::int64_t high,
                         std::optional<std::int64_t> fallback = std::nullopt) const {
        const json::Value* value = request.find(key);
        // The fallback stands in only for a missing key and skips the range check below; a key
        // that is given with a bad value throws even where a fallback exists.
        if (!value && fallback) return *fallback;
        const Problem invalid("Invalid " + std::string(key));
        if (!value) throw invalid;
        const auto number = json::integral(value);
        if (!number) throw invalid;
        if (*number < low || *number > high) throw invalid;
        return *number;
    }

    // With a fallback the key is optional; with `nullopt` it is required. Numbers such as 0 and 1
    // do not pass as booleans.
    bool flag(std::optional<bool> fallback) const {
        const json::Value* value = request.find("enabled");
        if (!value && fallback) return *fallback;
        if (!value || value->kind() != Kind::boolean) throw Problem("Expected enabled as boolean");
        return value->boolean();
    }

    // Being in range isn't enough: the track must also be among the song's own. The fallback meets
    // that second test too, so a selected track the song doesn't list is refused.
    std::int64_t target(const stage::Studio& studio, std::optional<std::int64_t> fallback) const {
        const auto last = static_cast<std::int64_t>(cn().size()) - 1;
        const std::int64_t track = integer("track", 0, last, fallback);
        const auto tracks = studio.song().tracks();
        if (std::find(tracks.begin(), tracks.end(), track) == tracks.end()) throw Problem("Track is not enabled");
        return track;
    }

    // A bar counted from 1 within the song; a song without bars has none to name.
    std::int64_t bar(const stage::Studio& studio, std::string_view key, std::optional<std::int64_t> fallback) const {
        const auto bars = static_cast<std::int64_t>(studio.song().chords.size());
        // Tested before `integer`, which would hand back a fallback unchecked: with no bars, a
        // request that leaves the bar out would otherwise get through.
        if (bars < 1) throw Problem("Invalid " + std::string(key));
        return integer(key, 1, bars, fallback);
    }
};

// Selects a track and bar, and turns the track strip's page so the track shows.
void select(stage::Studio& studio, std::int64_t track, std::int64_t bar) {
    // Bars count from 0 here, while `Parameters::bar` counts from 1, so callers subtract 1 from a
    // requested bar first.
    studio.select(track, bar);
    const auto tracks = studio.song().tracks();
    const auto found = std::find(tracks.begin(), tracks.end(), track);
    const auto position = found == tracks.end() ? 0 : static_cast<int>(found - tracks.begin());
    // Positions 0 to 4 stay on page 0; position 6 gives page 2. A track that isn't in the list
    // counts as position 0.
    studio.setPage(std::max(0, position - 4));
}

void halt(stage::Studio& studio) { studio.stop(true, false); }
// Gives no result: a caller that must know whether the start took effect reads `running()` or
// `rec()` afterwards, as `play` and `record` do.
void run(stage::Studio& studio, bool record) { studio.start(record, false, false); }

// Every value here has its change signal among those `LiveControl::watchStatus` follows: connection
// threads answer from a copy that is good only while none of them has fired.
json::Value status(const stage::Studio& studio) {
    const Song& song = studio.song();
    json::Value tracks = json::Value::array();
    for (std::int64_t t : song.tracks()) tracks.push(t);
    json::Value out = json::Value::object(20);
    out.set("ok", true);
    out.set("title", song.title);
    // The studio counts bars from 0 and the socket from 1, so index 0 is sent as 1 and can be sent
    // back unchanged as `bar`. The loop's `first` and `last` are shifted in the same way.
    out.set("bar", studio.bar() + 1);
    out.set("bars", static_cast<std::int64_t>(song.chords.size()));
    out.set("bpm", song.bpm);
    out.set("running", studio.running());
    out.set("recording", studio.rec());
    out.set("silent", studio.silent());
    out.set("track", studio.track());
    out.set("tracks", std::move(tracks));
    out.set("mode", studio.mode());
    out.set("dirty", studio.dirty());
    out.set("events", static_cast<std::int64_t>(song.events.size()));
    out.set("metro", studio.metro());
    out.set("loop", song.loop);
    out.set("first", song.lo + 1);
    out.set("last", song.hi + 1);
    out.set("board", studio.showBoard());
    out.set("full", studio.full());
    out.set("fold", studio.fold());
    return out;
}

// A studio without a desk counts as idle. Otherwise the desk must be neither playing nor showing
// progress.
bool deskIdle(const stage::Studio& studio) {
    const auto desk = studio.desk();
    return !desk || (!desk->playing() && !desk->presentation().progress());
}

}  // namespace

// Lets `refreshStatus` build its copy with the function that also fills the replies here, so both
// routes answer alike.
json::Value LiveControl::statusOf(const stage::Studio& studio) { return status(studio); }

// Called from the task that `serve` posts to the main thread. `song` is filled only for `apply`,
// already parsed on the connection thread. The tests run from the general to the particular, and a
// `Problem` thrown by one of them becomes the error text of the reply.
LiveControl::Reply LiveControl::perform(const LiveMessage& message, std::optional<Song> song, stage::Studio& studio) {
    const json::Value& request = message.value;
    const json::Value* actionValue = request.find("action");
    if (request.members().empty() || !actionValue || actionValue->kind() != Kind::string)
        throw Problem("Missing action");
    const std::string action(actionValue->string());

    // This branch ends in a return or a throw, so a proposal session never reaches the stage
    // actions or `remote` below. A missing desk gives the same refusal as an action that isn't
    // allowed.
    if (proposalsOnly_) {
        const auto desk = studio.desk();
        if (AgentCapabilities3::invitationActions().contains(action) && desk)
            return {desk->proposeRemote(request), std::nullopt};
        throw Problem("Action unavailable in a proposal session");
    }
    if (!AgentCapabilities3::fullActions().contains(action)) throw Problem("Unknown action");
    if (studio.practice() && action != "status") throw Problem("Stop the lesson before using live control");
    // `status` and `project` only read, so they pass here and at the open editor test. `stop`
    // passes the editor test but not this one.
    if (action != "status" && action != "project" && (studio.recorder() || studio.busy()))
        throw Problem("Recording voice or processing audio");
    if (action != "status" && action != "project" && action != "stop" && !studio.sheet().empty())
        throw Problem("Finish the open editor before sending changes");

    const json::Value* enabledValue = request.find("enabled");
    // Used only to pick the gate. A missing value counts as true, matching the default `record`
    // uses later; one of the wrong type does too, and is then refused by `flag`. So "enabled":
    // "no" is gated as a start and never treated as a stop.
    const bool enabled = enabledValue && enabledValue->kind() == Kind::boolean ? enabledValue->boolean() : true;
    bool allowed = true;
    if (studio.rec()) {
        allowed = action == "status" || action == "project" || action == "stop" || action == "studioStatus" ||
                  action == "studioStop" || action == "hit" || (action == "record" && !enabled);
    } else if (action == "studioPlay") {
        // The counterpart of the `deskIdle` test below: the desk doesn't start while the stage
        // runs, and the stage doesn't start or sound a hit while the desk is at work.
        allowed = !studio.running();
    } else if (action == "play" || action == "hit" || (action == "record" && enabled)) {
        allowed = deskIdle(studio);
    }
    if (!allowed) throw Problem("Stop the active transport before changing playback or recording");

    if (action.starts_with("studio")) {
        const auto desk = studio.desk();
        if (!desk) throw Problem("Studio not attached");
        // `serve` answers exceptions other than `Problem` with one general sentence, so a desk
        // failure is turned into a `Problem` here to keep its description. A `Problem` is caught
        // first and goes on with its own text.
        try {
            return {remote(*desk, request), std::nullopt};
        } catch (const Problem&) {
            throw;
        } catch (const std::exception& error) {
            throw Problem(describeFailure(error, studio.enMode()));
        }
    }
    return stageAction(action, message, std::move(song), studio);
}

// Parameters are read and checked before the studio is changed, so a request with a bad one leaves
// it as it was. A start that fails is noticed only after `halt`, and the earlier playback isn't
// brought back.
LiveControl::Reply LiveControl::stageAction(const std::string& action, const LiveMessage& message,
                                            std::optional<Song> song, stage::Studio& studio) {
    const Parameters p{message.value};
    Reply reply;
    if (action == "status") {
        p.fields({});
    } else if (action == "project") {
        p.fields({});
        // Works on a copy, so dropping the recording leaves the studio's own song alone. `serve`
        // turns the copy into JSON after the main thread is done with it.
        Song current = studio.song();
        current.voice.reset();
        reply.song = std::move(current);
    } else if (action == "apply") {
        p.fields({"song"});
        if (!song) throw Problem("Missing voice source");
        // The server put a placeholder in the voice field: the stage keeps its own recording.
        if (studio.song().voice) {
            song->voice = studio.song().voice;
        } else {
            // With no recording on the stage, notes on the voice track would have nothing to play
            // from, so such a song is refused; without such notes the placeholder is simply
            // dropped.
            if (std::any_of(song->events.begin(), song->events.end(), [](const Note& n) { return n.t == voiceTrack; }))
                throw Problem("Missing voice source");
            song->voice.reset();
        }
        studio.applyScript(std::move(*song), false);
    } else if (action == "play") {
        p.fields({"bar"});
        // Worked out before `halt`, so a request without a bar plays from the bar current when it
        // arrived.
        const std::int64_t bar = p.bar(studio, "bar", studio.bar() + 1);
        halt(studio);
        studio.select(studio.track(), bar - 1);
        run(studio, false);
        if (!studio.running()) throw Problem("Playback did not start");
    } else if (action == "stop") {
        p.fields({});
        halt(studio);
    } else if (action == "seek") {
        p.fields({"bar"});
        const std::int64_t bar = p.bar(studio, "bar", std::nullopt);
        // Running playback is stopped, moved and started again, so it goes on from the new bar; a
        // stopped stage only moves. Asking for bar 5 selects index 4.
        if (studio.running()) {
            const bool recording = studio.rec();
            halt(studio);
            studio.select(studio.track(), bar - 1);
            if (!recording) run(studio, false);
        } else {
            halt(studio);
            studio.select(studio.track(), bar - 1);
        }
    } else if (action == "track") {
        p.fields({"track"});
        const std::int64_t track = p.target(studio, std::nullopt);
        if (studio.rec() && track == voiceTrack) throw Problem("Cannot record voice");
        select(studio, track, studio.bar());
    } else if (action == "mode") {
        p.fields({"mode"});
        const std::int64_t mode = p.integer("mode", 0, 2);
        if (mode == 1 && studio.track() == voiceTrack) throw Problem("Voice has no piano roll");
        // Notes still held, such as a hit inside its 250 ms, are let go before the mode changes.
        studio.releaseAll();
        studio.setMode(static_cast<int>(mode));
    } else if (action == "undo" || action == "redo") {
        p.fields({});
        if (!studio.stageHistoryAvailable()) throw Problem("Stage editing unavailable");
        studio.moveHistory(action == "redo");
    } else if (action == "hit") {
        p.fields({"note", "velocity", "track"});
        const std::int64_t track = p.target(studio, studio.track());
        if (track == voiceTrack) throw Problem("Cannot trigger voice");
        // The permitted notes differ by track, so the track has to be settled before the note can
        // be checked.
        const auto index = static_cast<std::size_t>(track);
        const std::int64_t note = p.integer("note", low()[index], high()[index]);
        const std::int64_t velocity = p.integer("velocity", 1, 127, studio.velocity());
        if (track != studio.track()) select(studio, track, studio.bar());
        // Each hit takes a fresh id, so its delayed release ends this touch and not a later hit on
        // the same note.
        const std::int64_t id = key_++;
        // The requested velocity holds for this hit alone: with the studio at 90 and a request for
        // 40, the note is struck at 40 and the setting returns to 90.
        const int before = studio.velocity();
        studio.setVelocity(static_cast<int>(velocity));
        // At these touch positions the stage's velocity factor is 1, so the note sounds as asked.
        studio.hit(id, note, track == drumTrack ? 0.324 : 0.643);
        studio.setVelocity(before);
        // The reply doesn't wait for the release. With the studio as the timer's context, the
        // callback doesn't run once the studio is destroyed.
        QTimer::singleShot(250, &studio, [stage = QPointer<stage::Studio>(&studio), id] {
            if (stage) stage->release(id);
        });
    } else if (action == "loop") {
        p.fields({"first", "last", "enabled"});
        const Song& current = studio.song();
        // An end that is left out keeps its present value. With `hi` at 7, `first` 3 alone gives
        // bars 3 to 8, passed on as 2 and 7; `first` 9 alone is refused, as 8 lies before it.
        const std::int64_t first = p.bar(studio, "first", current.lo + 1);
        const std::int64_t last = p.bar(studio, "last", current.hi + 1);
        const bool on = p.flag(true);
        if (last < first) throw Problem("Invalid loop range");
        // Read before `halt`, which ends the very state it asks about.
        const bool resume = studio.running() && !studio.rec();
        halt(studio);
        studio.setStageLoop(on, std::pair(first - 1, last - 1));
        if (resume) run(studio, false);
    } else if (action == "metro" || action == "board" || action == "full" || action == "fold") {
        p.fields({"enabled"});
        // No default here: these switches set a stated value and don't toggle, so repeating a
        // request asks for the same state.
        const bool on = p.flag(std::nullopt);
        if (action == "metro") studio.setMetro(on);
        if (action == "board") studio.setShowBoard(on);
        if (action == "full") studio.setFull(on);
        if (action == "fold") studio.setFold(on);
    } else if (action == "save") {
        p.fields({});
        studio.save();
    } else if (action == "record") {
        p.fields({"enabled", "bar", "track"});
        // A bare `record` starts recording. The track and bar are read only on this path, and the
        // voice track is refused before the transport is touched.
        if (p.flag(true)) {
            const std::int64_t track = p.target(studio, studio.track());
            const std::int64_t bar = p.bar(studio, "bar", studio.bar() + 1);
            if (track == voiceTrack) throw Problem("Microphone recording is not available via IPC");
            halt(studio);
            select(studio, track, bar - 1);
            run(studio, true);
            // Switching recording off while nothing records changes nothing, so ordinary playback
            // goes on and the caller just gets the status.
            if (!studio.rec()) throw Problem("Recording did not start");
        } else if (studio.rec()) {
            halt(studio);
        }
    } else {
        throw Problem("Unknown action");
    }
    // Taken after the action, so the reply shows its outcome, such as the track a hit has just
    // selected.
    reply.object = status(studio);
    return reply;
}

}  // namespace quillmar::automation
