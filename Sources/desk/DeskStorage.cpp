/*
 * Moves projects between the desk and the disk: restoring at start, saving, replacing the open
 * project and loading files. The session is read and changed on the main thread, while saves run
 * on the vault's queue with a copy of the score and scripts are read on a thread of their own.
 * Their results return through toMain() and apply only if the desk still exists. Tokens and
 * revisions taken at the start of such work are compared at its end, so a late result cannot
 * overwrite something newer.
 */
#include "desk/Desk3.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <exception>
#include <thread>
#include <utility>

#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "desk/OpusLoadAudio.h"

namespace quillmar::desk {

using document::Opus;
using document::ProjectSession3;
using document::StudioAction3;
using document::Vault3;

namespace {

constexpr std::string_view unreadable = "会话与备份均无法读取，请从版本库恢复";
constexpr double autosaveDelay = 0.55;  // seconds after the last edit

// Queued even when called from the main thread, so a follow-up never runs inside the function that
// started it. Without an application object the task is dropped.
void toMain(std::function<void()> task) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

// A Failure with an empty message gets a general sentence; other exceptions show their what() text
// as it is.
std::string messageOf(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const Failure*>(&e)) {
        if (!failure->message().empty()) return failure->message();
        return tr2("操作失败", "The operation failed.");
    }
    return e.what();
}

}  // namespace

// The vault's follow-ups: they run on the main thread and apply only while the desk exists.
struct Desk3::Storage {
    static void stored(const QPointer<Desk3>& desk, bool version, const Uuid& revision,
                       std::vector<std::filesystem::path> versions, std::map<std::string, std::int64_t> sizes,
                       const std::function<void(bool)>& completion) {
        if (!desk) return;
        Desk3& d = *desk;
        d.setVersions(std::move(versions));
        d.setStorage(std::move(sizes));
        // Edits may have gone on while the vault was writing. If the revision moved from A to B
        // meanwhile, only A is on disk, so edited_ stays set and the next autosave still has work
        // to do.
        const bool same = d.session_.scoreRevision() == revision;
        if (version && same) d.setHint(tr2("版本已存入工程库", "Saved a project version."), revision);
        if (!version && same) d.edited_ = false;
        if (completion) completion(true);
    }

    static void failed(const QPointer<Desk3>& desk, const std::string& reason,
                       const std::function<void(bool)>& completion) {
        if (desk) desk->setError(tr2("保存失败 · ", "Save failed · ") + reason);
        // Called even when the desk is gone, so a completion has to check for the desk itself.
        if (completion) completion(false);
    }
};

// Picks the first project that can be had: the vault's, then the demo, then an empty Opus. The
// reads wait on the vault's queue, so the session and the list of versions are in place when this
// returns.
void Desk3::restore() {
    std::optional<Vault3::Restored> restored;
    bool currentExists = false;
    if (vault_) {
        Vault3* vault = vault_.get();
        restored = vault->io().sync([vault] { return vault->load(); });
        currentExists = Files3::exists(vault->folder() / "current.json");
        // Fresh means that neither file is there. Files that exist but could not be loaded do not
        // count as a fresh start.
        if (!restored) startsFresh_ = !currentExists && !Files3::exists(vault->folder() / "previous.json");
    }

    std::optional<Opus> document;
    if (restored) document = restored->opus;
    if (!document) {
        try {
            document = services_.demo();
        } catch (const std::exception&) {
            document = Opus();
        }
    }
    setSession(ProjectSession3(std::move(*document)));

    if (restored) setHint(restored->message);
    else if (currentExists) setError(std::string(unreadable));

    if (vault_) {
        Vault3* vault = vault_.get();
        setVersions(vault->io().sync([vault] { return vault->versions(); }));
    }
}

// Returns whether work was started, not whether it succeeded; the completion reports that. A
// version is stored even without new edits, while an autosave needs edited_. After a false return
// the completion is never called.
bool Desk3::save(bool version, bool now, bool leavingDesk, std::function<void(bool)> completion) {
    if (!vault_) return false;
    if (!version) {
        if (!edited_) return false;
        // The newer autosave carries a newer copy, so the waiting one is called off. With saves
        // requested at 0.0 s and 0.3 s, the first timer finds its flag set at 0.55 s and only the
        // second copy is stored, at about 0.85 s.
        if (pending_) {
            pending_->store(true);
            pending_.reset();
        }
    }

    // The flag is shared by the timer, the queued work and pending_. It is atomic because the main
    // thread sets it while the queue may be reading it.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    // Work on the queue holds the vault by a plain pointer: the queue runs what it holds before the vault
    // is gone, and a task must never be the one that destroys the queue it runs on.
    auto work = [vault = vault_.get(), copy = session_.current().score, revision = session_.scoreRevision(), version,
                 desk = QPointer<Desk3>(this), completion = std::move(completion), cancelled] {
        // A debounced autosave that a newer request replaced stores nothing.
        if (cancelled->load()) return;
        try {
            vault->store(copy, version);
            auto versions = vault->versions();
            auto sizes = vault->sizes();
            toMain([desk, version, revision, versions = std::move(versions), sizes = std::move(sizes),
                    completion]() mutable {
                Storage::stored(desk, version, revision, std::move(versions), std::move(sizes), completion);
            });
        } catch (const std::exception& e) {
            toMain([desk, reason = messageOf(e), completion] { Storage::failed(desk, reason, completion); });
        } catch (...) {
            toMain([desk, completion] {
                Storage::failed(desk, tr2("未知错误", "unknown error"), completion);
            });
        }
    };

    if (version) {
        vault_->io().async(std::move(work));
    } else if (now) {
        // The worker never waits on this thread, so waiting for it here cannot deadlock; the follow-up
        // runs once this thread is back in its event loop.
        vault_->io().sync(std::move(work));
    } else if (leavingDesk) {
        // Queued without the delay, but still registered as pending: a newer autosave can call it
        // off until it starts.
        pending_ = cancelled;
        vault_->io().async(std::move(work));
    } else {
        pending_ = cancelled;
        // The timer's task shares ownership of the vault, since the desk may be gone before the
        // delay ends and the work itself holds only a plain pointer.
        services_.clock->after(autosaveDelay, [vault = vault_, cancelled, work = std::move(work)]() mutable {
            if (!cancelled->load()) vault->io().async(std::move(work));
        });
    }
    return true;
}

void Desk3::updateStorage() {
    if (!vault_) return;
    vault_->io().async([vault = vault_.get(), desk = QPointer<Desk3>(this)] {
        auto sizes = vault->sizes();
        toMain([desk, sizes = std::move(sizes)]() mutable {
            if (desk) desk->setStorage(std::move(sizes));
        });
    });
}

void Desk3::replaceProject(Opus document) {
    // A new request withdraws an earlier one that is still waiting for its save, even if the new
    // document then fails its check.
    replacement_.reset();
    try {
        document = document.checked();
    } catch (const std::exception& e) {
        setError(messageOf(e));
        return;
    }
    // An identical document needs neither a saved version nor an install.
    if (document == session_.current().score) return;
    if (!vault_) {
        install(std::move(document), StudioAction3::project);
        return;
    }

    const Uuid token = Uuid::make();
    replacement_ = token;
    setHint(tr2("正在保存当前工程…", "Saving the current project…"));
    // Taken before the save starts, so that any control change during the save shows up as a
    // difference in the completion.
    const Uuid control = session_.controlRevision();
    const QPointer<Desk3> desk(this);
    save(true, false, false, [desk, token, control, document = std::move(document)](bool stored) mutable {
        // A later replaceProject() has put its own token here or cleared it, and then this
        // document is no longer wanted.
        if (!desk || desk->replacement_ != token) return;
        Desk3& d = *desk;
        d.replacement_.reset();
        // The current project could not be saved, so it stays open; failed() has already shown the
        // reason.
        if (!stored) return;
        if (d.session_.controlRevision() == control && d.session_.commands().depth < 1)
            d.install(std::move(document), StudioAction3::project);
        else
            d.setHint(tr2("工程已有新编辑，请重新打开。", "The project changed. Open it again."));
    });
}

// The caller passes the control revision it last saw. A missing or outdated one, or a command
// still open, refuses the copy and leaves the project alone.
void Desk3::openPracticeCopy(Opus piece, std::optional<Uuid> expected) {
    if (expected && *expected == session_.controlRevision() && session_.commands().depth < 1) {
        // An id of its own keeps the copy from sharing one with the piece it was made from.
        piece.id = Uuid::make();
        replaceProject(std::move(piece));
        return;
    }
    setError(tr2("工程已变化，请重新打开「我的作品」。", "Project changed. Reopen My pieces."));
}

namespace {
// Takes the extension without its dot and lowers ASCII letters only, whatever the locale: "ABC"
// matches, ".abc" does not.
bool evaluatesScript(std::string ext) {
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == "strudel" || ext == "abc";
}
}  // namespace

void Desk3::openAside(Bytes data, std::string ext) {
    const Uuid token = Uuid::make();
    // Opening another script replaces the token, so only the latest one may deliver its project or
    // its error.
    opening_ = token;
    const QPointer<Desk3> desk(this);
    // The window never waits for a script: the reader runs under the script layer's allowance and
    // posts its project, or its message, when it is done.
    std::thread([open = services_.open, desk, token, data = std::move(data), ext = std::move(ext)] {
        try {
            document::Opus project = open(data, ext);
            toMain([desk, token, project = std::move(project)]() mutable {
                if (!desk || desk->opening_ != token) return;
                desk->opening_.reset();
                desk->replaceProject(std::move(project));
            });
        } catch (const std::exception&) {
            // Worded on the main thread, in the language of the moment.
            toMain([desk, token, error = std::current_exception()] {
                // The exception pointer carries the original object across threads, so messageOf()
                // can still recognise a Failure.
                if (!desk || desk->opening_ != token) return;
                desk->opening_.reset();
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    desk->setError(messageOf(e));
                }
            });
        }
    }).detach();
}

// Whatever kind is not "project" is loaded as audio into the current score.
void Desk3::load(const std::filesystem::path& url) {
    try {
        const Bytes data = Files3::read(url);
        if (kind == "project") {
            std::string ext = url.extension().string();
            // For "song.ABC" the path gives ".ABC"; the dot goes, and "ABC" is then sent to
            // openAside().
            if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
            if (evaluatesScript(ext)) {
                openAside(data, std::move(ext));
                return;
            }
            replaceProject(services_.open(data, ext));
            return;
        }
        // Audio goes into a copy, so a file that fails to load leaves the session's score
        // untouched.
        Opus copy = session_.current().score;
        opus::loadAudio(copy, data, url.filename().string(), kind, index(), session_.current().at, assetRoot_,
                        assetVelocity_);
        install(std::move(copy));
    } catch (const std::exception& e) {
        setError(messageOf(e));
    }
}

}  // namespace quillmar::desk
