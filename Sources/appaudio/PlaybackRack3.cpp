/*
 * Holds one application's settings while they are edited and keeps memory, the profiles file and
 * the `onChange` listener in step. A change is checked, saved, recorded for undo, and only then
 * published, so a refused one leaves the current settings alone. Between the start and end of a
 * drag the saving is put off, and the end either writes the result once or goes back to the
 * origin. Every save reads the file afresh and goes ahead only if this application's entry is
 * still the one being replaced.
 */
#include "appaudio/PlaybackRack3.h"

#include <exception>
#include <utility>

#include "core/Lang.h"
#include "core/Text.h"
#include "frame/StudioLanguage.h"

namespace quillmar::appaudio {

namespace {

// Folds every failure into "none", which callers must treat as "do not write". A missing file is
// not a failure: it reads as a set with no profiles.
std::optional<PlaybackProfiles3> readOrNone(const std::filesystem::path& location) {
    try {
        return PlaybackProfiles3::read(location);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::filesystem::path locationOr(const std::optional<std::filesystem::path>& url) {
    return url ? *url : PlaybackProfiles3::defaultLocation();
}

}  // namespace

QStringList PlaybackProfileFields3::inserts() const {
    QStringList list;
    for (const auto insert : p_.inserts) {
        const std::string_view raw = rawValue(insert);
        list.append(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
    }
    return list;
}

PlaybackRack3::PlaybackRack3(std::string bundleID, std::filesystem::path file, std::optional<PlaybackProfiles3> saved,
                             QObject* parent)
    : QObject(parent),
      bundleID_(std::move(bundleID)),
      url_(std::move(file)),
      commands_(historyLimit, [](const PlaybackProfile3& a, const PlaybackProfile3& b) { return a == b; }) {
    if (!PlaybackProfile3::validID(bundleID_)) {
        problem_ = Problem::invalid;
    } else if (!saved || saved->unread.contains(bundleID_)) {
        problem_ = Problem::read;
    } else if (const auto found = saved->profiles.find(bundleID_); found != saved->profiles.end()) {
        profile_ = found->second;
    }
    // The error text is built in the current language each time it is asked for, so a language
    // switch changes it while the problem itself stays the same.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this,
            &PlaybackRack3::errorChanged);
}

PlaybackRack3::PlaybackRack3(std::string bundleID, std::optional<std::filesystem::path> url, QObject* parent)
    : PlaybackRack3(std::move(bundleID), locationOr(url), readOrNone(locationOr(url)), parent) {}

// Reads the file once for the whole set: 40 ids cost one read, not 40. An empty set does not touch
// the disk. The shared copy may age safely, because `save` compares with a fresh read.
std::map<std::string, std::unique_ptr<PlaybackRack3>> PlaybackRack3::rows(
    const std::set<std::string>& ids, const std::optional<std::filesystem::path>& url) {
    std::map<std::string, std::unique_ptr<PlaybackRack3>> racks;
    if (ids.empty()) return racks;
    const std::filesystem::path location = locationOr(url);
    const std::optional<PlaybackProfiles3> saved = readOrNone(location);
    for (const std::string& id : ids) racks.emplace(id, std::make_unique<PlaybackRack3>(id, location, saved));
    return racks;
}

QString PlaybackRack3::error() const {
    if (!problem_) return {};
    switch (*problem_) {
        case Problem::invalid: return QString::fromUtf8(tr2("应用或参数无效。", "Invalid app identifier or controls."));
        case Problem::read:
            return QString::fromUtf8(
                tr2("无法读取应用设置，原文件已保留。", "Couldn\u2019t read app settings. The file was preserved."));
        case Problem::save:
            return QString::fromUtf8(
                tr2("无法保存设置，已恢复上次设置。", "Couldn\u2019t save. Restored the previous settings."));
        case Problem::changed:
            return QString::fromUtf8(tr2("设置已更改。请重新打开音频路由。", "Settings changed. Reopen Audio routing."));
        case Problem::locked:
            return QString::fromUtf8(tr2("请先停止播放路由。", "Stop playback routing to change the output."));
    }
    return {};
}

QString PlaybackRack3::problemName() const {
    if (!problem_) return {};
    switch (*problem_) {
        case Problem::invalid: return QStringLiteral("invalid");
        case Problem::read: return QStringLiteral("read");
        case Problem::save: return QStringLiteral("save");
        case Problem::changed: return QStringLiteral("changed");
        case Problem::locked: return QStringLiteral("locked");
    }
    return {};
}

void PlaybackRack3::setOutputLocked(bool locked) {
    outputLocked_ = locked;
    emit outputLockedChanged();
    emit changed();
}

void PlaybackRack3::setTransitioning(bool transitioning) {
    transitioning_ = transitioning;
    emit transitioningChanged();
    emit changed();
}

void PlaybackRack3::setProfile(PlaybackProfile3 profile) {
    profile_ = std::move(profile);
    emit profileChanged();
    emit changed();
}

// The message derives from the problem, so both are announced, even when the value set is the same
// as before.
void PlaybackRack3::setProblem(std::optional<Problem> problem) {
    problem_ = problem;
    emit problemChanged();
    emit errorChanged();
    emit changed();
}

void PlaybackRack3::record(const PlaybackProfile3& before, const PlaybackProfile3& after) {
    commands_.change(before, after, std::nullopt, false, [] { return std::string(stepLabel); });
}

void PlaybackRack3::applied() {
    if (onChange) onChange(profile_);
}

// The lock covers only the output: gain, mute and effects can still change while it is on. Undo
// and redo pass through here as well as edits.
bool PlaybackRack3::canApply(const PlaybackProfile3& next) {
    if (!PlaybackProfile3::validID(bundleID_) || !next.valid()) {
        setProblem(Problem::invalid);
        return false;
    }
    if (outputLocked_ && !text::sameText(next.outputUID, profile_.outputUID)) {
        setProblem(Problem::locked);
        return false;
    }
    return true;
}

// `replacing` is what the caller believes the file holds. Other applications' entries are carried
// over from the fresh read, so racks sharing the file do not undo each other's saves.
bool PlaybackRack3::save(const PlaybackProfile3& next, const PlaybackProfile3& replacing) {
    std::optional<PlaybackProfiles3> file = readOrNone(url_);
    if (!file) {
        setProblem(Problem::save);
        return false;
    }
    // This application's own entry could not be read: it stays in the file as it is.
    if (file->unread.contains(bundleID_)) {
        setProblem(Problem::read);
        return false;
    }
    const auto found = file->profiles.find(bundleID_);
    // No entry means the defaults, so the first edit of an application compares defaults with
    // defaults and passes.
    const PlaybackProfile3 stored = found != file->profiles.end() ? found->second : PlaybackProfile3{};
    // If the rack started from gain 0.8 but the file now says 0.5, something else has written it,
    // and saving would discard that change.
    if (!(stored == replacing)) {
        setProblem(Problem::changed);
        return false;
    }
    // Default settings are stored as no entry at all, which also keeps them from counting towards
    // the file's limit.
    if (next == PlaybackProfile3{}) {
        file->profiles.erase(bundleID_);
    } else {
        file->profiles.insert_or_assign(bundleID_, next);
    }
    try {
        file->write(url_);
    } catch (const std::exception&) {
        setProblem(Problem::save);
        return false;
    }
    // A successful save clears whatever problem an earlier attempt left.
    setProblem(std::nullopt);
    return true;
}

void PlaybackRack3::edit(const Change& change) {
    if (transitioning_) return;
    PlaybackProfile3 next = profile_;
    change(next);
    // A change without effect stops here, so it costs no write and leaves no undo step.
    if (next == profile_) return;
    if (!canApply(next)) return;
    // A drag touches only memory; its end writes once.
    if (!dragOrigin_ && !save(next, profile_)) return;
    // Recorded first, while `profile_` still holds the state to return to.
    record(profile_, next);
    setProfile(std::move(next));
    applied();
}

void PlaybackRack3::drag(bool start) {
    if (start) {
        // A second start is ignored, so the first origin stays the one to save against or restore.
        if (transitioning_ || dragOrigin_) return;
        dragOrigin_ = profile_;
        commands_.openGroup();
        emit changed();
        return;
    }
    if (!dragOrigin_) return;
    const PlaybackProfile3 origin = std::move(*dragOrigin_);
    // Moving the value out leaves the optional engaged; without the reset the drag would never
    // count as over, and later edits would not be saved.
    dragOrigin_.reset();
    // For a drag of gain from 1.0 through 0.9 to 0.7, the single save writes 0.7 and expects 1.0
    // in the file. Ending where it began writes nothing.
    if (!(profile_ == origin) && !save(profile_, origin)) {
        // The file still holds the origin: the rack and the route go back to it, and the drag leaves no step.
        record(profile_, origin);
        setProfile(origin);
        applied();
    }
    commands_.closeGroup();
    emit changed();
}

// With the output locked, a step is offered only if it keeps the current output. During a drag
// none is, since the file does not yet match memory.
bool PlaybackRack3::canStep(bool forward) const {
    if (transitioning_ || dragOrigin_) return false;
    const PlaybackProfile3* target = commands_.peek(forward);
    if (!target) return false;
    if (outputLocked_) return text::sameText(target->outputUID, profile_.outputUID);
    return true;
}

void PlaybackRack3::history(bool forward) {
    if (!canStep(forward)) return;
    // A copy, so the target does not depend on the history's own storage when `step` changes it
    // below.
    const PlaybackProfile3 target = *commands_.peek(forward);
    // The file is written before the history moves, so after a failed save the same step can be
    // tried again.
    if (!canApply(target) || !save(target, profile_)) return;
    std::optional<PlaybackProfile3> restored = commands_.step(forward, profile_);
    if (!restored) return;
    setProfile(std::move(*restored));
    applied();
}

// Goes through `edit`, so a reset can be undone and is ignored during a transition. With the
// output locked, gain 0.4 and an equaliser become gain 0.4 and an empty chain; unlocked,
// everything returns to the defaults and the file entry is erased.
void PlaybackRack3::reset() {
    const bool locked = outputLocked_;
    edit([locked](PlaybackProfile3& p) {
        PlaybackProfile3 fresh;
        if (locked) {
            fresh.gain = p.gain;
            fresh.muted = p.muted;
            fresh.outputUID = p.outputUID;
        }
        p = std::move(fresh);
    });
}

}  // namespace quillmar::appaudio
