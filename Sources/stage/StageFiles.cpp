#include <QTimer>

#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "frame/Language.h"
#include "platform/media/Media.h"
#include "stage/DemoSongs.h"
#include "stage/SongJson.h"
#include "stage/Studio.h"

namespace quillmar::stage {

namespace {

constexpr const char* lastGenreKey = "Quillmar3.LastGenre";

}  // namespace

std::filesystem::path Studio::sessionURL(Genre genre, bool recovery) const {
    return stageFolder_ / (std::string(raw(genre)) + (recovery ? ".draft.quillmar" : ".quillmar"));
}

void Studio::writeStage(const Song& song, const Uuid& revision, bool recovery) {
    // Every stage write runs on the stage's own worker, so writes never overlap and keep their order.
    if (!stageIO_.current()) {
        stageIO_.sync([&] { writeStage(song, revision, recovery); });
        return;
    }
    if (recovery && persistedDraft_ == revision) return;

    std::error_code error;
    std::filesystem::create_directories(stageFolder_, error);
    if (error) throw SystemFailure::of("无法创建文件夹", stageFolder_, error.value());
    AtomicFile::sweepOnce(stageFolder_);

    const std::string data = encode(song);
    if (data.size() > maxSongBytes) throw OpusError("Performance exceeds the session size limit");

    // Written beside the target and renamed over it, so a crash or a full disk never leaves half a file.
    // Owner-only: a performance may hold the user's voice.
    AtomicFile::write(sessionURL(song.genre, recovery), data, 0600);

    if (recovery) {
        persistedDraft_ = revision;
    } else {
        const auto draftFile = sessionURL(song.genre, true);
        if (::unlink(draftFile.c_str()) != 0 && errno != ENOENT) {
            throw SystemFailure::of("无法删除文件", draftFile, errno);
        }
        persistedDraft_.reset();
    }

    // The settings layer takes writes from any thread. Which genre opens next time is a convenience: a
    // settings failure must not turn a performance that is safely on disk into a failed save.
    try {
        preferences_->set(lastGenreKey, raw(song.genre));
    } catch (const std::exception&) {
    }
}

void Studio::stageFailure(const std::exception& error) {
    setAlert((enMode_ ? "Could not save performance · " : "演奏保存失败 · ") + describe(error));
}

void Studio::save() {
    if (rec_) {
        setAlert(enMode_ ? "Stop recording before saving." : "请先停止录制。");
        return;
    }
    try {
        writeStage(song_, stageRevision_, false);
    } catch (const std::exception& error) {
        stageFailure(error);
        return;
    }
    if (auditionBase_) {
        // The auditioned instrument becomes part of the saved song, undoable as one step.
        snapshot(document::StudioAction3::addTrack);
        auditionBase_.reset();
        emit stageChanged();
    }
    setDirty(false);
    setNotice(enMode_ ? "Saved" : "已保存");
    QTimer::singleShot(1600, this, [this] { setNotice(""); });
}

bool Studio::restoreStage(Genre genre) {
    for (const bool recovery : {true, false}) {
        const auto file = sessionURL(genre, recovery);
        if (!Files3::exists(file)) continue;
        try {
            // Read into memory after a size check: another program truncating the file cannot hurt us.
            const Bytes bytes = Files3::read(file, maxSongBytes);
            Song song = read(bytes.view());
            if (song.genre != genre) throw Failure::invalid();
            install(std::move(song));
            setDirty(recovery);
            return true;
        } catch (const std::exception&) {
            if (!recovery) throw;
            // The unreadable draft stays on disk; the saved performance is tried next.
            setAlert(enMode_ ? "Unreadable draft. Trying the last saved performance."
                             : "演奏草稿无法读取，尝试打开上次保存。");
        }
    }
    return false;
}

void Studio::install(Song song) {
    // The recording is read first, so a song that cannot be played changes nothing.
    engine::Take samples = std::make_shared<const std::vector<float>>();
    if (song.voice) samples = std::make_shared<const std::vector<float>>(platform::decode(song.voice->span(), rate));

    stop(true, false);

    if (song_.genre != song.genre) {
        Workspace parked;
        parked.song = auditionBase_ ? auditionBase_->song : song_;
        parked.track = auditionBase_ ? auditionBase_->track : track_;
        parked.bar = bar_;
        parked.history = auditionBase_ ? auditionBase_->history : history_;
        parked.dirty = dirty_;
        workspaces_.insert_or_assign(song_.genre, std::move(parked));
        workspaces_.erase(song.genre);
    }

    setLastTake(std::nullopt);
    setSong(std::move(song));
    audio_->mix().setGuitar(song_, false);
    mic_ = std::move(samples);
    emit micChanged();
    history_ = emptyHistory();
    setDirty(false);
    setTrack(song_.genre == Genre::rock ? 1 : 0);
    setBar(0);
    setPos(0);
    setMode(0);
    setPage(0);
    setInput(std::nullopt);
    setAnalysis({});
    historyChanged();
}

void Studio::switchGenre(Genre genre) {
    if (genre == song_.genre) return;
    if (!finishPerformance(true)) return;
    try {
        if (auto found = workspaces_.find(genre); found != workspaces_.end()) {
            // Copied out first: installing removes the parked workspace.
            Workspace workspace = found->second;
            install(workspace.song);
            setDirty(workspace.dirty);
            history_ = std::move(workspace.history);
            historyChanged();
            select(workspace.track, workspace.bar);
        } else if (!restoreStage(genre)) {
            install(genre == Genre::classical ? classical() : rock());
        }
    } catch (const std::exception& error) {
        setAlert(describe(error));
    }
}

std::string Studio::sectionName(std::size_t i) const {
    if (i >= song_.sections.size()) return {};
    const std::string& name = song_.sections[i];
    if (!enMode_) {
        if (name == "Intro") return "前奏";
        if (name == "Verse") return "主歌";
        if (name == "Chorus") return "副歌";
        if (name == "Outro") return "尾奏";
        return name;
    }
    // The process's language flag, which the shared language switch keeps equal to itself.
    if (Lang::english()) {
        if (auto english = frame::englishLabel(name)) return std::string(*english);
    }
    return name;
}

void Studio::checkpointRecording() {
    if (!dirty_ || !recoveryEnabled_) return;
    Song song = auditionBase_ ? auditionBase_->song : song_;
    const Uuid revision = stageRevision_;
    // The model outlives this task: its queue finishes queued work before the object goes, and a
    // posted report dies with the object.
    stageIO_.async([this, song = std::move(song), revision] {
        try {
            writeStage(song, revision, true);
        } catch (const std::exception&) {
            QMetaObject::invokeMethod(
                this,
                [this, revision, error = std::current_exception()] {
                    if (!dirty_ || stageRevision_ != revision) return;
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception& failure) {
                        stageFailure(failure);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

bool Studio::finishPerformance(bool leaving) {
    if (!practice_ || rec_ || running_ || recorder_) {
        stop(false, false);
    } else {
        pausePractice(false);
    }
    if (dirty_ && recoveryEnabled_) {
        try {
            writeStage(auditionBase_ ? auditionBase_->song : song_, stageRevision_, true);
        } catch (const std::exception& error) {
            stageFailure(error);
            return false;
        }
    }
    if (!alert_.empty()) return false;
    if (leaving) {
        pausePractice(true);
        if (auditionBase_) {
            const AuditionBase base = *auditionBase_;
            setSong(base.song);
            history_ = base.history;
            historyChanged();
            select(base.track, bar_);
        }
    }
    return true;
}

}  // namespace quillmar::stage
