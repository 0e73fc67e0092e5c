/*
 * Answers JSON automation requests against a running desk, one action per call. Status and stop
 * are served at once; the other actions go on only when no panel is modal, no edit is in progress
 * and the request carries the current control revision. Score edits are made on a copy and
 * committed as a whole, and refusals are thrown rather than returned. Apart from studioTrack,
 * replies are built by status after the action, so they carry the revision to send next.
 */
#include "automation/AgentBridge.h"

#include <optional>

#include "core/Json.h"

#include "automation/Patch3.h"
#include "desk/Desk3.h"
#include "document/StudioAction3.h"
#include "scripts/Production3.h"

namespace quillmar::automation {

namespace {

using Kind = json::Value::Kind;

json::Value status(const desk::Desk3& desk) {
    const auto& session = desk.session();
    const auto& current = session.current();
    const document::Opus& score = current.score;
    json::Value tracks = json::Value::array(score.parts->size());
    std::int64_t index = 0;
    for (const document::Part3& part : *score.parts) {
        json::Value track = json::Value::object(10);
        // This position is what studioTrack takes as its track number; it follows the order of the
        // parts, while the id belongs to the part.
        track.set("index", index++);
        track.set("name", part.name);
        track.set("instrument", part.instrument);
        track.set("id", part.id.text());
        track.set("notes", static_cast<std::int64_t>(part.notes->size()));
        track.set("clips", static_cast<std::int64_t>(part.clips->size()));
        track.set("volume", part.volume);
        track.set("pan", part.pan);
        track.set("mute", part.mute);
        track.set("solo", part.solo);
        tracks.push(std::move(track));
    }
    json::Value out = json::Value::object(13);
    out.set("ok", true);
    // remote compares this value with the request's revision; scoreRevision is only reported.
    out.set("revision", session.controlRevision().text());
    out.set("title", score.title);
    out.set("scoreRevision", session.scoreRevision().text());
    out.set("projectID", score.id.text());
    out.set("canUndo", session.commands().undoAction().has_value());
    out.set("canRedo", session.commands().redoAction().has_value());
    out.set("looping", current.loop.has_value());
    out.set("bars", static_cast<std::int64_t>(score.bars->size()));
    out.set("at", current.at);
    out.set("playing", desk.playing());
    out.set("tracks", std::move(tracks));
    return out;
}

// The edits of a preview or apply, applied in order to a copy of the project and checked.
document::Opus edited(const document::Opus& project, const json::Value& request) {
    const json::Value* edits = request.find("edits");
    // A missing, non-array, empty or overlong list is refused before the project is copied.
    if (!edits || edits->kind() != Kind::array || edits->items().empty() || edits->items().size() > maxEdits)
        throw Failure::invalid();
    for (const auto& item : edits->items())
        if (item.kind() != Kind::object) throw Failure::invalid();
    // Every edit is decoded before any is applied: one bad field refuses the whole list.
    const json::In list(*edits);
    std::vector<Patch3> patches;
    list.each([&](const json::In& item) { patches.push_back(Patch3::fromJson(item)); });
    document::Opus copy = project;
    // Each patch works on the copy as the one before left it. If a patch or the final check
    // throws, only the copy is lost and the desk's project stays as it was.
    for (const Patch3& patch : patches) patch.edit(copy);
    return copy.checked();
}

}  // namespace

json::Value remote(desk::Desk3& desk, const json::Value& request) {
    const json::Value* actionValue = request.find("action");
    if (!actionValue || actionValue->kind() != Kind::string) throw Failure::invalid();
    const std::string_view action = actionValue->string();
    const json::Value* revision = request.find("revision");

    // Status and stop come before the guards: a client needs status to learn the revision, and
    // stop has to work while a panel is open or the client's revision is stale.
    if (action == "studioStatus") return status(desk);
    if (action == "studioStop") {
        desk.stop();
        return status(desk);
    }
    if (desk.modal()) throw OpusError("请先退出正在使用的编辑面板");
    if (desk.session().commands().depth > 0) throw OpusError("请先结束正在进行的编辑");
    // The texts must be equal. If the control revision has moved since the client's last read, the
    // request is refused before it acts on a project the client has not seen.
    if (!revision || revision->kind() != Kind::string ||
        revision->string() != desk.session().controlRevision().text())
        throw OpusError("版本冲突，请重新读取 studioStatus");

    if (action == "studioTrack") {
        const auto& parts = *desk.session().current().score.parts;
        const std::optional<std::int64_t> track = json::integral(request.find("track"));
        // With 3 parts, 0 to 2 pass and 3 is refused. The sign is tested before the cast to
        // unsigned.
        if (!track || *track < 0 || static_cast<std::uint64_t>(*track) >= parts.size()) throw Failure::invalid();
        // This is a copy, so emptying its sample, zones and clips trims the reply without touching
        // the project.
        document::Part3 part = parts[static_cast<std::size_t>(*track)];
        part.sample.reset();
        part.zones = {};
        part.clips = {};
        json::Value encoded = part.toJson();
        const std::string text = json::write(encoded);
        // The limit applies to the part's written text alone, without the fields wrapped around
        // it.
        if (text.size() > maxTrackBytes) throw OpusError("轨道过大，请使用本地工程文件");
        json::Value out = json::Value::object(3);
        out.set("ok", true);
        out.set("revision", desk.session().controlRevision().text());
        out.set("part", std::move(encoded));
        return out;
    }
    if (action == "studioPreview" || action == "studioApply") {
        const document::Opus current = desk.session().current().score;
        document::Opus copy = edited(current, request);
        // Taken before the commit, because the commit moves copy away. The baseline is a separate
        // copy too, so the commit cannot alter it.
        const std::vector<std::string> changes = scripts::differences(copy, current, false);
        // A preview skips the commit and leaves the score alone, so the reply lists the changes an
        // apply of the same edits would make to that score.
        if (action == "studioApply")
            desk.commit(document::ProjectSession3::Edit::score(std::move(copy), document::StudioAction3::agent));
        json::Value out = status(desk);
        json::Value lines = json::Value::array(changes.size());
        for (const std::string& line : changes) lines.push(line);
        out.set("changes", std::move(lines));
        return out;
    }
    if (action == "studioPlay") {
        const json::Value* at = request.find("at");
        // A missing or non-numeric position is ignored rather than refused, and no seek takes
        // place.
        if (at && (at->kind() == Kind::integer || at->kind() == Kind::number)) desk.seek(at->number());
        desk.bounce("play");
        return status(desk);
    }
    if (action == "studioUndo" || action == "studioRedo") {
        // One branch serves both directions: history receives true for redo and false for undo. A
        // commit that reports false becomes an error, so the client is not told of a step that did
        // not happen.
        if (!desk.commit(document::ProjectSession3::Edit::history(action == "studioRedo")))
            throw OpusError("没有对应的历史记录，请重新读取 studioStatus");
        return status(desk);
    }
    if (action == "studioSave") {
        if (!desk.vault()) throw OpusError("当前会话无法保存版本");
        desk.save(true, false, false);
        json::Value out = status(desk);
        // No result of save is read here, so "queued" reports the request and not a finished
        // version.
        out.set("saveStatus", "queued");
        return out;
    }
    // An unknown action ends here only after passing the guards; with a stale revision it gets the
    // conflict error instead.
    throw Failure::invalid();
}

}  // namespace quillmar::automation
