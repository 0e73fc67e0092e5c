/*
 * Holds the drafts of one project in memory, with the selected draft's live text, bar, cycles and
 * position kept apart from the saved list until flush folds them in. Setters mark the state dirty
 * and restart a timer; its timeout, a project change or application quit calls flush, which saves
 * through publish. Changes to the list go through apply, which flushes first, publishes the new
 * list, restores the draft to show and returns the reverse edit for the undo history. load must
 * run before the rest is useful, since folder paths and saving depend on the project ID it sets.
 */
#include "patterns/StrudelDrafts3.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <set>

#include "core/AtomicFile.h"
#include "core/BinaryPlist.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "core/FailureText.h"
#include "core/Text.h"
#include "document/BeatClock3.h"
#include "patterns/Strudel3.h"
#include "platform/defaults/Folders.h"

namespace quillmar::patterns {

namespace {

Uuid strictUuid(const json::In& in) {
    // Canonical form only: every path is built from the parsed value, never from the stored text.
    const auto parsed = Uuid::parse(in.view());
    // in.fail has to leave by throwing, because the next line dereferences parsed without another
    // check.
    if (!parsed) in.fail("is not a UUID");
    return *parsed;
}

// The keys here are the stored format, so a change must be matched in itemFrom. An unset sourceID
// or origin is left out entirely, which is what itemFrom's in.present tests for.
json::Value itemJson(const StrudelDrafts3::Item& item) {
    json::Value v = json::Value::object();
    v.set("id", item.id.text());
    v.set("name", item.name);
    v.set("bar", item.bar);
    v.set("cycles", item.cycles);
    if (item.sourceID) v.set("sourceID", item.sourceID->text());
    if (item.origin) {
        json::Value origin = json::Value::object();
        origin.set("binding", item.origin->binding.toJson());
        origin.set("sourceHash", item.origin->sourceHash);
        v.set("origin", std::move(origin));
    }
    v.set("position", item.position.toJson());
    return v;
}

// Checks form only: bar and cycles may be out of range here and are clamped when restore makes the
// draft live. Duplicate IDs are caught by load.
StrudelDrafts3::Item itemFrom(const json::In& in) {
    StrudelDrafts3::Item item;
    item.id = strictUuid(in["id"]);
    item.name = in["name"].text();
    item.bar = in["bar"].integer();
    item.cycles = in["cycles"].integer();
    if (auto source = in.present("sourceID")) item.sourceID = strictUuid(*source);
    if (auto origin = in.present("origin")) {
        StrudelDrafts3::Origin o;
        const json::In binding = (*origin)["binding"];
        o.binding.bar = binding["bar"].integer();
        o.binding.cycles = binding["cycles"].integer();
        binding["partIDs"].each([&](const json::In& id) { o.binding.partIDs.push_back(strictUuid(id)); });
        o.binding.startBeat = binding["startBeat"].number();
        o.sourceHash = (*origin)["sourceHash"].text();
        item.origin = std::move(o);
    }
    item.position = StrudelPosition3::fromJson(in["position"]);
    return item;
}

}  // namespace

const std::string& StrudelDrafts3::example() {
    static const std::string text =
        "stack(\n  note(\"d4 ~ [f#4 a4] <e4 g4>\").s(\"piano\"),\n  s(\"bd [hh hh] sd hh\")\n)";
    return text;
}

std::string StrudelDrafts3::Index::encode() const {
    json::Value root = json::Value::object();
    json::Value list = json::Value::array(items.size());
    for (const Item& item : items) list.push(itemJson(item));
    root.set("items", std::move(list));
    root.set("selected", selected.text());
    return plist::encode(root);
}

// The selected ID may name no item in the list; load is the one that refuses such an index.
StrudelDrafts3::Index StrudelDrafts3::Index::decode(std::string_view data) {
    const json::Value root = plist::decode(data);
    const json::In in(root);
    Index index;
    in["items"].each([&](const json::In& item) { index.items.push_back(itemFrom(item)); });
    index.selected = strictUuid(in["selected"]);
    return index;
}

StrudelDrafts3::FileOps StrudelDrafts3::FileOps::real() {
    FileOps ops;
    ops.makeFolder = [](const std::filesystem::path& folder) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) throw Failure(error.message());
        // Leftovers of a save that was killed halfway go before this run's first write.
        AtomicFile::sweepOnce(folder);
    };
    ops.writeNew = [](const std::filesystem::path& path, std::string_view data) { AtomicFile::writeNew(path, data); };
    ops.write = [](const std::filesystem::path& path, std::string_view data) { AtomicFile::write(path, data); };
    // Removal is best effort. Callers remove a text file only once the index has stopped naming
    // it, or when a save has failed, so an error here leaves at worst an unused file behind.
    ops.remove = [](const std::filesystem::path& path) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    };
    return ops;
}

StrudelDrafts3::StrudelDrafts3(std::filesystem::path directory, QObject* parent)
    : QObject(parent), directory_(std::move(directory)) {
    // Each start() restarts the countdown, so a burst of edits ends in one save. With the 650 ms
    // interval, changes at 0 ms and 400 ms lead to a single flush at about 1050 ms.
    timer_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the pause after the last key is a promise to the user.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(autosaveMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &StrudelDrafts3::flush);
    // Linux has no phase change at quit that the owner would see; the last edits are saved here.
    if (auto* app = QCoreApplication::instance()) connect(app, &QCoreApplication::aboutToQuit, this, &StrudelDrafts3::flush);
}

std::string StrudelDrafts3::normalizedName(std::string_view name) { return text::title(name, 48, 512); }

// Cutting to 45 characters leaves room for the suffix within the 48 a name may have: 45 plus " 2"
// is 47, and even " 10" just fits. With "Example" and "Example 2" taken, the result is "Example
// 3". The loop ends because taken is finite.
std::string StrudelDrafts3::uniqueName(const std::string& base, const std::vector<std::string>& taken) {
    auto free = [&](const std::string& name) {
        return std::none_of(taken.begin(), taken.end(), [&](const std::string& t) { return text::sameText(t, name); });
    };
    if (free(base)) return base;
    const std::string stem(text::graphemePrefix(base, 45));
    for (std::size_t n = 2;; ++n) {
        std::string candidate = stem + " " + std::to_string(n);
        if (free(candidate)) return candidate;
    }
}

std::filesystem::path StrudelDrafts3::defaultDirectory() { return platform::Folders::data(folderName); }

// Dereferences projectID_, so a caller must know that a project is loaded.
std::filesystem::path StrudelDrafts3::folder() const { return directory_ / projectID_->text(); }

// Only stores the message, in the language set at this moment. The caller has to emit changed
// afterwards, directly or through restore.
void StrudelDrafts3::say(const char* en, const char* zh) { error_ = Lang::english() ? en : zh; }

// Empty before the first load, because selected_ then holds a made-up ID and the list has no
// items.
std::optional<std::size_t> StrudelDrafts3::current() const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].id == selected_) return i;
    return std::nullopt;
}

std::string StrudelDrafts3::name() const {
    const auto at = current();
    return at ? items_[*at].name : std::string();
}

// Reads the saved file, which can be older than text_ for the selected draft; source() makes that
// distinction. A draft never saved, a failed read and text that is not UTF-8 all give nullopt, and
// the caller decides whether that is an error.
std::optional<std::string> StrudelDrafts3::body(const Item& item) const {
    if (!item.sourceID || !projectID_) return std::nullopt;
    try {
        Bytes data = Strudel3::bytes(folder() / (item.sourceID->text() + ".strudel"));
        if (!text::validUtf8(data.view())) return std::nullopt;
        return data.string();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Makes a draft the live one by assigning the fields directly, so no undo step is recorded and no
// save is scheduled. Out-of-range values are clamped in the live state only: a stored bar of 12
// with lastBar_ 7 shows as 7, while the list keeps 12 until the next flush.
void StrudelDrafts3::restore(const Item& item, std::string text) {
    restoring_ = true;
    selected_ = item.id;
    text_ = std::move(text);
    bar_ = std::clamp<std::int64_t>(item.bar, 0, lastBar_);
    cycles_ = std::clamp<std::int64_t>(item.cycles, 1, 64);
    position_ = item.position;
    restoring_ = false;
    emit changed();
}

void StrudelDrafts3::load(const document::Opus& project, std::int64_t bar) {
    // Must come first: projectID_ and lastBar_ still describe the previous project, so its pending
    // edits go to its own folder and are clamped to its own length.
    flush();
    // Bars count from 0, so a project with 8 bars gives 7. An empty one gives 0, which keeps the
    // later clamps to 0..lastBar_ valid.
    lastBar_ = project.bars->empty() ? 0 : static_cast<std::int64_t>(project.bars->size()) - 1;
    // Loading the same project again keeps the text, selection and undo history and ignores the
    // bar argument. The live bar moves only if the project has become too short for it.
    if (projectID_ && *projectID_ == project.id) {
        if (bar_ > lastBar_) {
            restoring_ = true;
            bar_ = lastBar_;
            restoring_ = false;
            schedule();
            emit changed();
        }
        return;
    }
    projectID_ = project.id;
    // Stored edits refer to drafts by ID, and those IDs mean nothing in another project's list.
    history_ = CommandLedger3<Edit>(historyLimit);
    storageBlocked_ = dirty_ = codeChanged_ = needsExport_ = false;
    error_.clear();
    timer_.stop();

    const auto index = folder() / "index.plist";
    if (Files3::exists(index)) {
        // Each check throws to reach the one catch below, and items_ is assigned only after the
        // last of them, so a refused index leaves nothing half loaded.
        try {
            const Bytes data = Strudel3::bytes(index);
            if (data.size() > maximumIndex) throw Failure::invalid();
            Index read = Index::decode(data.view());
            if (read.items.empty() || read.items.size() > maximumDrafts) throw Failure::invalid();
            // Both the draft IDs and the text file IDs must be unique. If two drafts shared a
            // file, saving new text for one would delete the file the other still names.
            std::set<Uuid> ids, sources;
            for (const Item& item : read.items) {
                if (!ids.insert(item.id).second) throw Failure::invalid();
                if (!item.sourceID || !sources.insert(*item.sourceID).second) throw Failure::invalid();
            }
            const auto chosen = std::find_if(read.items.begin(), read.items.end(),
                                             [&](const Item& item) { return item.id == read.selected; });
            if (chosen == read.items.end()) throw Failure::invalid();
            // Only the selected draft's text is read here; the others are read when they are
            // selected or edited.
            auto text = body(*chosen);
            if (!text) throw Failure::invalid();
            items_ = read.items;
            restore(*chosen, std::move(*text));
            return;
        } catch (const std::exception&) {
            // From here flush and apply return early, so the files on disk stay as they are.
            // Control then falls through to build a draft in memory, which gives the editor
            // something to show.
            storageBlocked_ = true;
            needsExport_ = true;
            say("Local drafts could not be read. Saving is paused. Export a copy.",
                "本机草稿无法读取。已暂停保存，请导出副本。");
        }
    }

    Item item;
    item.id = Uuid::make();
    std::string text;
    if (project.strudelOriginal && text::validUtf8(project.strudelOriginal->view())) {
        text = project.strudelOriginal->string();
        item.name = Lang::english() ? "Imported source copy" : "导入原文副本";
    } else {
        text = example();
        item.name = Lang::english() ? "Example · Piano and drums" : "示例 · 钢琴与鼓";
    }
    if (project.strudelBinding) {
        item.bar = project.strudelBinding->bar;
        item.cycles = project.strudelBinding->cycles;
    } else {
        // Without a stored binding the draft starts at the caller's bar and takes its cycle count
        // from a marker in the text, or 1 if there is none.
        item.bar = bar;
        item.cycles = Strudel3::cycleMarker(text).value_or(1);
    }
    if (project.strudelBinding && project.strudelOriginal)
        item.origin = Origin{*project.strudelBinding, Files3::hash(*project.strudelOriginal)};
    items_ = {item};
    restore(item, std::move(text));
    // Set without dirty_, so merely opening a project writes nothing. The first change that
    // schedules a save, or the first list edit, then writes this text as well as the index.
    codeChanged_ = true;
}

void StrudelDrafts3::setText(std::string text) {
    if (restoring_) {
        text_ = std::move(text);
        return;
    }
    // Typing ends the chance to redo draft-list edits.
    history_.future.clear();
    // The limit counts bytes, not characters. text_ is left untouched, so the text before the
    // oversized edit remains the draft.
    if (text.size() > Strudel3::limit) {
        codeChanged_ = true;
        schedule();
        say("A draft can contain up to 256 KiB. The previous text was kept.", "每份草稿最多 256 KiB。已保留原稿。");
        emit changed();
        return;
    }
    text_ = std::move(text);
    codeChanged_ = true;
    schedule();
    emit changed();
}

// The history gets the value to go back to, not the new one. Going from bar 4 to 9 records 4; undo
// first saves 9 into the list, then apply sets 4 and hands back 9 for redo.
void StrudelDrafts3::setBar(std::int64_t bar) {
    const std::int64_t previous = bar_;
    bar_ = bar;
    if (restoring_ || bar == previous) return;
    if (projectID_) record(BarEdit{selected_, previous});
    schedule();
    emit changed();
}

void StrudelDrafts3::setCycles(std::int64_t cycles) {
    const std::int64_t previous = cycles_;
    cycles_ = cycles;
    if (restoring_ || cycles == previous) return;
    if (projectID_) record(CyclesEdit{selected_, previous});
    schedule();
    emit changed();
}

// Caret and scroll moves are saved but are not undo steps. No signal is sent from here;
// savePosition emits it itself.
void StrudelDrafts3::setPosition(const StrudelPosition3& position) {
    const bool moved = !(position == position_);
    position_ = position;
    if (moved) schedule();
}

QVariantMap StrudelDrafts3::qposition() const {
    return {{"location", static_cast<double>(position_.location)},
            {"length", static_cast<double>(position_.length)},
            {"scrollY", position_.scrollY}};
}

void StrudelDrafts3::savePosition(const QString& draft, double location, double length, double scrollY) {
    if (draft != qselected() || !std::isfinite(scrollY) || location < 0 || length < 0) return;
    const StrudelPosition3 next{static_cast<std::int64_t>(location), static_cast<std::int64_t>(length),
                                std::max(scrollY, 0.0)};
    if (next == position_) return;
    setPosition(next);
    emit changed();
}

void StrudelDrafts3::clearError() {
    if (error_.empty()) return;
    error_.clear();
    emit changed();
}

void StrudelDrafts3::schedule() {
    if (restoring_ || !projectID_) return;
    dirty_ = true;
    timer_.start();
}

// Folds the live values into a copy of the list, so a failed publish leaves items_ unchanged. On
// failure dirty_ stays set, but the timer is stopped, so the next attempt comes with the next
// change or explicit flush.
void StrudelDrafts3::flush() {
    timer_.stop();
    const auto at = current();
    if (!dirty_ || storageBlocked_ || !at) return;
    std::vector<Item> list = items_;
    Item& item = list[*at];
    item.bar = std::clamp<std::int64_t>(bar_, 0, lastBar_);
    item.cycles = std::clamp<std::int64_t>(cycles_, 1, 64);
    item.position = position_;
    const std::optional<Uuid> previous = item.sourceID;
    const bool wroteText = codeChanged_;
    // The text is passed only when it changed. Moving the bar alone rewrites the index and keeps
    // the existing text file.
    if (!publish(std::move(list), selected_, codeChanged_ ? std::optional<std::string>(text_) : std::nullopt)) return;
    // The old file goes only after the index naming the new one is written; removed earlier, a
    // failed index write would leave the index pointing at nothing.
    if (wroteText && previous) ops_.remove(folder() / (previous->text() + ".strudel"));
    codeChanged_ = false;
    dirty_ = false;
}

// Saves the whole list, and with writing also a new text file for the selected draft. The list is
// taken by value because the new file ID is set in it before it is stored, and items_ takes it
// over only once the index is written.
bool StrudelDrafts3::publish(std::vector<Item> list, const Uuid& selected, const std::optional<std::string>& writing) {
    const auto chosen =
        std::find_if(list.begin(), list.end(), [&](const Item& item) { return item.id == selected; });
    if (chosen == list.end() || !projectID_) return false;
    std::optional<Uuid> fresh;
    if (writing) fresh = Uuid::make();
    try {
        ops_.makeFolder(folder());
        if (writing) {
            ops_.writeNew(folder() / (fresh->text() + ".strudel"), *writing);
            chosen->sourceID = fresh;
        }
        const std::string index = Index{list, selected}.encode();
        ops_.write(folder() / "index.plist", index);
    } catch (const std::exception&) {
        // The index was not replaced, so the new text file has no owner and is removed. The
        // previous text file has not been touched at this point.
        if (fresh) ops_.remove(folder() / (fresh->text() + ".strudel"));
        needsExport_ = true;
        say("Draft not saved. Export a copy first.", "草稿未保存，请先导出。");
        emit changed();
        return false;
    }
    items_ = std::move(list);
    // Only a storage error is cleared by a successful save. Other messages, such as the one about
    // a name already in use, stay visible when an autosave runs.
    if (needsExport_) error_.clear();
    needsExport_ = false;
    emit changed();
    return true;
}

void StrudelDrafts3::unreadable() {
    say("Unable to read the requested draft. Your current text is intact.", "这份草稿无法读取。请保留当前内容。");
    emit changed();
}

// Uses the live text for the selected draft, since its file may lag behind, and the saved file for
// any other. A failed read is reported here, so callers just stop.
std::optional<std::string> StrudelDrafts3::source(const Item& item) {
    if (item.id == selected_) return text_;
    auto text = body(item);
    if (!text) unreadable();
    return text;
}

// Carries out one edit for both new actions and undo or redo, and returns the edit that reverses
// it. nullopt means it was not carried out, and the caller must then leave the history as it is.
std::optional<StrudelDrafts3::Edit> StrudelDrafts3::apply(const Edit& edit) {
    if (!projectID_ || storageBlocked_) return std::nullopt;
    // No edit goes on top of unsaved text.
    if (codeChanged_) dirty_ = true;
    flush();
    // Still dirty means the save failed. Going on would let restore replace live text that exists
    // nowhere on disk.
    if (dirty_) return std::nullopt;

    std::vector<Item> list = items_;
    auto find = [&](const Uuid& id) {
        return std::find_if(list.begin(), list.end(), [&](const Item& item) { return item.id == id; });
    };
    Uuid select;
    std::optional<std::string> writing;
    std::optional<Uuid> deleting;
    Edit undo;
    if (const auto* e = std::get_if<InsertEdit>(&edit)) {
        if (list.size() >= maximumDrafts || e->index > list.size() || find(e->item.id) != list.end()) return std::nullopt;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(e->index), e->item);
        select = e->item.id;
        writing = e->text;
        // Undoing the insertion goes back to the draft that was selected before it.
        undo = RemoveEdit{e->item.id, selected_};
    } else if (const auto* e = std::get_if<RemoveEdit>(&edit)) {
        const auto at = find(e->id);
        // The last remaining draft cannot be removed, so a loaded project has one to select.
        if (list.size() < 2 || at == list.end()) return std::nullopt;
        auto text = source(*at);
        if (!text) return std::nullopt;
        deleting = at->sourceID;
        // The undo step carries the full text because the file is about to be deleted. Putting the
        // draft back writes that text under a new file ID, so the old sourceID in the copied item
        // does no harm.
        undo = InsertEdit{*at, std::move(*text), static_cast<std::size_t>(at - list.begin())};
        list.erase(at);
        select = e->activate;
    } else if (const auto* e = std::get_if<RenameEdit>(&edit)) {
        const auto at = find(e->id);
        if (at == list.end()) return std::nullopt;
        undo = RenameEdit{e->id, at->name};
        at->name = e->name;
        select = e->id;
    } else if (const auto* e = std::get_if<BarEdit>(&edit)) {
        const auto at = find(e->id);
        if (at == list.end()) return std::nullopt;
        undo = BarEdit{e->id, at->bar};
        at->bar = std::clamp<std::int64_t>(e->bar, 0, lastBar_);
        select = e->id;
    } else if (const auto* e = std::get_if<CyclesEdit>(&edit)) {
        const auto at = find(e->id);
        if (at == list.end()) return std::nullopt;
        undo = CyclesEdit{e->id, at->cycles};
        at->cycles = e->cycles;
        select = e->id;
    }

    // This also catches a RemoveEdit whose activate names a draft no longer in the list, before
    // anything is written.
    const auto chosen = find(select);
    if (chosen == list.end()) return std::nullopt;
    std::optional<std::string> text = writing;
    // The text to show is read before publishing, so an unreadable file stops the edit while the
    // index is still unchanged.
    if (!text) {
        text = source(*chosen);
        if (!text) return std::nullopt;
    }
    if (!publish(std::move(list), select, writing)) return std::nullopt;
    // The list was moved into publish, so the iterators from above can no longer be used.
    const auto now = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.id == select; });
    restore(*now, std::move(*text));
    if (deleting) ops_.remove(folder() / (deleting->text() + ".strudel"));
    error_.clear();
    emit changed();
    return undo;
}

void StrudelDrafts3::record(Edit edit) {
    if (!projectID_ || storageBlocked_) return;
    history_.record(std::move(edit));
    emit changed();
}

void StrudelDrafts3::step(bool forward) {
    const Edit* edit = history_.peek(forward);
    if (!edit) return;
    // Works on a copy, because apply emits changed and a slot could alter the history meanwhile.
    // If apply fails, the history does not advance and the same step can be tried again.
    auto undo = apply(Edit(*edit));
    if (!undo) return;
    history_.advance(forward, std::move(*undo));
    emit changed();
}

// The stored edit is what the step will do, so an undo label names its opposite: an InsertEdit
// waiting for undo means a draft was deleted and reads "delete draft", while for redo it reads
// "add draft".
std::string StrudelDrafts3::actionLabel(const Edit* edit, bool redo) const {
    const bool english = Lang::english();
    if (!edit) {
        if (redo) return english ? "Redo draft action" : "重做草稿操作";
        return english ? "Undo draft action" : "撤销草稿操作";
    }
    const char* action = "";
    std::optional<Uuid> id;
    std::string name;
    if (const auto* e = std::get_if<InsertEdit>(edit)) {
        action = redo ? (english ? "add draft" : "新增草稿") : (english ? "delete draft" : "删除草稿");
        // A draft waiting to be inserted is not in items_, so its name comes from the edit. The
        // other kinds look up the current name by ID below.
        name = e->item.name;
    } else if (const auto* e = std::get_if<RemoveEdit>(edit)) {
        action = redo ? (english ? "delete draft" : "删除草稿") : (english ? "add draft" : "新增草稿");
        id = e->id;
    } else if (const auto* e = std::get_if<RenameEdit>(edit)) {
        action = english ? "rename draft" : "草稿改名";
        id = e->id;
    } else if (const auto* e = std::get_if<BarEdit>(edit)) {
        action = english ? "start bar" : "起始小节";
        id = e->id;
    } else if (const auto* e = std::get_if<CyclesEdit>(edit)) {
        action = english ? "cycle count" : "周期数";
        id = e->id;
    }
    if (id)
        for (const Item& item : items_)
            if (item.id == *id) name = item.name;
    const char* prefix = redo ? (english ? "Redo " : "重做") : (english ? "Undo " : "撤销");
    return std::string(prefix) + action + " · " + name;
}

std::string StrudelDrafts3::undoLabel() const { return actionLabel(history_.peek(false), false); }
std::string StrudelDrafts3::redoLabel() const { return actionLabel(history_.peek(true), true); }

void StrudelDrafts3::insert(const std::string& text, const std::string& name, std::optional<std::int64_t> bar,
                            std::optional<std::int64_t> cycles, std::optional<Origin> origin) {
    if (!projectID_ || storageBlocked_) return;
    if (text.size() > Strudel3::limit) {
        say("A draft can contain up to 256 KiB. The previous text was kept.", "每份草稿最多 256 KiB。已保留原稿。");
        emit changed();
        return;
    }
    if (items_.size() >= maximumDrafts) {
        say("Eight drafts per project. Export and remove one first.", "每个工程最多 8 份草稿。请先导出并删除一份。");
        emit changed();
        return;
    }
    std::string base = normalizedName(name);
    if (base.empty()) base = Lang::english() ? "New draft" : "新草稿";
    std::vector<std::string> taken;
    for (const Item& item : items_) taken.push_back(item.name);
    Item item;
    item.id = Uuid::make();
    item.name = uniqueName(base, taken);
    item.bar = bar.value_or(bar_);
    item.cycles = cycles ? *cycles : Strudel3::cycleMarker(text).value_or(1);
    item.origin = std::move(origin);
    // The index is one past the last draft, which appends. The undo step is recorded only when the
    // draft was really saved.
    if (auto undo = apply(InsertEdit{std::move(item), text, items_.size()})) record(std::move(*undo));
}

void StrudelDrafts3::insertExample() { insert(example(), Lang::english() ? "Example" : "示例"); }

void StrudelDrafts3::open(const std::filesystem::path& file) {
    // Linux grants access to a file the user chose through the file system itself; nothing to ask for.
    Bytes data;
    try {
        data = Strudel3::bytes(file);
    } catch (const std::exception& failure) {
        error_ = describeFailure(failure, Lang::english());
        emit changed();
        return;
    }
    if (!text::validUtf8(data.view())) {
        say("Choose a UTF-8 text file.", "请选择 UTF-8 文本文件。");
        emit changed();
        return;
    }
    insert(data.string(), file.filename().string());
}

void StrudelDrafts3::copy(const document::Opus& project, bool original) {
    // A project other than the loaded one is refused, since its text would otherwise land among
    // the wrong project's drafts.
    if (!projectID_ || *projectID_ != project.id) {
        say("Project changed. Reopen the editor.", "工程已切换，请重新打开编辑器。");
        emit changed();
        return;
    }
    Bytes data;
    try {
        data = Strudel3::exportText(project, original);
    } catch (const std::exception& failure) {
        error_ = describeFailure(failure, Lang::english());
        emit changed();
        return;
    }
    if (!text::validUtf8(data.view())) {
        error_ = "UTF-8 required";
        emit changed();
        return;
    }
    if (!original) {
        // Text made from the notes starts at bar 0 and carries no origin; insert takes the cycle
        // count from its marker, or 1.
        insert(data.string(), Lang::english() ? "Project notes copy" : "工程音符副本", 0);
        return;
    }
    std::optional<std::int64_t> bar, cycles;
    std::optional<Origin> origin;
    if (project.strudelBinding) {
        bar = project.strudelBinding->bar;
        cycles = project.strudelBinding->cycles;
        if (project.strudelOriginal) origin = Origin{*project.strudelBinding, Files3::hash(*project.strudelOriginal)};
    }
    insert(data.string(), Lang::english() ? "Imported source copy" : "导入原文副本", bar, cycles, std::move(origin));
}

void StrudelDrafts3::rename(const std::string& name) {
    const auto at = current();
    if (!at || storageBlocked_) return;
    const std::string title = normalizedName(name);
    // The selected draft is left out of the comparison, so its own name does not count as taken.
    const bool taken = std::any_of(items_.begin(), items_.end(), [&](const Item& item) {
        return item.id != selected_ && text::sameText(item.name, title);
    });
    if (title.empty() || taken) {
        say("Enter a unique, nonempty name.", "请使用不同的非空名称。");
        emit changed();
        return;
    }
    error_.clear();
    // An unchanged name adds no undo step, but the signal is still needed because the error was
    // cleared.
    if (items_[*at].name == title) {
        emit changed();
        return;
    }
    if (auto undo = apply(RenameEdit{selected_, title})) record(std::move(*undo));
}

void StrudelDrafts3::remove() {
    const auto at = current();
    if (storageBlocked_ || items_.size() < 2 || !at) return;
    // Selects the draft before the removed one, or the next one if the first goes. With A, B and
    // C, removing B selects A and removing A selects B.
    const Uuid activate = *at == 0 ? items_[1].id : items_[*at - 1].id;
    if (auto undo = apply(RemoveEdit{selected_, activate})) record(std::move(*undo));
}

// The target's text is read before anything changes, so an unreadable draft leaves the current one
// selected.
void StrudelDrafts3::select(const Uuid& id) {
    if (id == selected_) return;
    const auto chosen = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.id == id; });
    if (chosen == items_.end()) return;
    auto text = source(*chosen);
    if (!text) return;
    // Saving publishes a new list, so the draft is looked up again afterwards.
    flush();
    // If the current draft could not be saved, it stays selected and its unsaved edits are kept.
    if (dirty_) return;
    const auto now = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.id == id; });
    if (now == items_.end()) return;
    error_.clear();
    const Item item = *now;
    restore(item, std::move(*text));
    // The index records the new selection at once.
    dirty_ = true;
    // codeChanged_ is false by now, so this writes only the index and leaves the text file alone.
    flush();
}

void StrudelDrafts3::selectId(const QString& id) {
    if (const auto parsed = Uuid::parse(id.toStdString())) select(*parsed);
}

// True only while the draft's link still matches everything it was made from: live bar and cycles,
// the beat where that bar starts, the project's stored pattern and its hash, and the existence of
// each linked part. An earlier change of bar lengths can move the start beat even though the bar
// number is the same.
bool StrudelDrafts3::prefersUpdate(const document::Opus& project) const {
    const auto at = current();
    if (!projectID_ || *projectID_ != project.id || storageBlocked_ || !at || !items_[*at].origin) return false;
    const Origin& origin = *items_[*at].origin;
    if (origin.binding.bar != bar_ || origin.binding.cycles != cycles_) return false;
    // Must stay ahead of the lookup in clock.beats(), which uses bar_ as an index.
    if (bar_ < 0 || bar_ >= static_cast<std::int64_t>(project.bars->size())) return false;
    const document::BeatClock3 clock(project.bars);
    if (origin.binding.startBeat != clock.beats()[static_cast<std::size_t>(bar_)]) return false;
    if (!project.strudelBinding || !project.strudelOriginal) return false;
    if (!(origin.binding == *project.strudelBinding) || origin.sourceHash != Files3::hash(*project.strudelOriginal))
        return false;
    return std::all_of(origin.binding.partIDs.begin(), origin.binding.partIDs.end(), [&](const Uuid& id) {
        return std::any_of(project.parts->begin(), project.parts->end(), [&](const document::Part3& part) { return part.id == id; });
    });
}

void StrudelDrafts3::rememberCommit(const document::Opus& project) {
    const auto at = current();
    if (!projectID_ || *projectID_ != project.id || storageBlocked_ || !at) return;
    if (!project.strudelBinding || !project.strudelOriginal) return;
    // The link is recorded only if the project holds exactly this text, bar and cycle count.
    // Otherwise a draft edited since would look linked to a pattern it no longer matches.
    if (bar_ != project.strudelBinding->bar || cycles_ != project.strudelBinding->cycles ||
        project.strudelOriginal->view() != std::string_view(text_))
        return;
    items_[*at].origin = Origin{*project.strudelBinding, Files3::hash(*project.strudelOriginal)};
    // Only the index needs saving for this; codeChanged_ is untouched, so the text is not
    // rewritten on its account.
    schedule();
    emit changed();
}

QVariantList StrudelDrafts3::qdrafts() const {
    QVariantList out;
    for (const Item& item : items_) {
        QVariantMap map;
        map.insert("id", QString::fromStdString(item.id.text()));
        map.insert("name", QString::fromStdString(item.name));
        map.insert("selected", item.id == selected_);
        out.push_back(map);
    }
    return out;
}

}  // namespace quillmar::patterns
