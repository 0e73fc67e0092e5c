#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "document/Opus.h"
#include "document/Vault3.h"

namespace quillmar::learning {

// The kept practice pieces: dated project documents in a folder of their own, apart from the studio's
// autosave vault, so keeping practice never touches the project open in the studio. Pieces are only
// ever added; every file operation runs on the vault's own queue.
class PracticeLibrary3 {
public:
    // The value of a piece of work, or its failure.
    template <class T>
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    struct Done {};

    explicit PracticeLibrary3(std::shared_ptr<document::Vault3> vault) : vault_(std::move(vault)) {}

    // The process's library, "PracticePieces" beside the studio's own vault; made once, from any thread.
    static const std::shared_ptr<PracticeLibrary3>& local();

    document::Vault3& vault() const noexcept { return *vault_; }
    const std::filesystem::path& folder() const noexcept { return vault_->folder(); }

    // Runs `work` on the vault's queue and hands its value or failure to `done` on the main thread,
    // unless `context` is gone by then. Returns at once.
    template <class Work, class Done>
    void run(Work work, QObject* context, Done done) {
        using R = std::invoke_result_t<Work&>;
        using T = std::conditional_t<std::is_void_v<R>, PracticeLibrary3::Done, R>;
        QPointer<QObject> guard(context);
        vault_->io().async([work = std::move(work), done = std::move(done), guard]() mutable {
            auto outcome = std::make_shared<Outcome<T>>();
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                    outcome->value = T{};
                } else {
                    outcome->value = work();
                }
            } catch (...) {
                outcome->failure = std::current_exception();
            }
            // The guard is read on the main thread only, where the context lives.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [done = std::move(done), guard, outcome]() mutable {
                    if (guard) done(std::move(*outcome));
                },
                Qt::QueuedConnection);
        });
    }

    // Work for `run`: stores a copy of `score` under `title` with a new id, as one dated piece.
    void keep(document::Opus score, const std::string& title) const;
    // Work for `run`: the pieces, newest first.
    std::vector<std::filesystem::path> list() const { return vault_->versions(); }
    // Work for `run`: a piece for opening, as a new project (new id). Only a ".json" file directly in the
    // library's folder, links resolved, is read; anything else is `Failure::invalid()`.
    document::Opus read(const std::filesystem::path& file) const;

private:
    std::shared_ptr<document::Vault3> vault_;
};

// The library the views use: `local` unless one was set (tests set one in a temporary folder).
std::shared_ptr<PracticeLibrary3> practiceLibrary3();
// None goes back to `local`.
void setPracticeLibrary3(std::shared_ptr<PracticeLibrary3> library);

// Whether the running lesson holds edits that were neither kept nor undone, so that leaving the
// learning centre can offer to keep them. Main thread only.
class PracticeGuard3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool writing READ writing WRITE setWriting NOTIFY writingChanged)
    // Whether there is unkept work; the work itself is `changed()`.
    Q_PROPERTY(bool changed READ hasChanged NOTIFY changedChanged)

public:
    explicit PracticeGuard3(QObject* parent = nullptr) : QObject(parent) {}

    bool writing() const noexcept { return writing_; }
    void setWriting(bool writing);
    const std::optional<document::Opus>& changed() const noexcept { return changed_; }
    bool hasChanged() const noexcept { return changed_.has_value(); }

    // The project last kept during the current attempt, and that attempt's starting project's id.
    std::optional<document::Opus> saved;
    std::optional<Uuid> attemptID;

    // Follows a new attempt (or none) with nothing unkept or kept.
    void begin(const std::optional<document::Opus>& baseline);
    // The lesson project after a change. Reports about another attempt are ignored.
    void edit(const document::Opus& project, const document::Opus& baseline);
    // A successful keep of `project`.
    void kept(const document::Opus& project, const document::Opus& baseline);

signals:
    void writingChanged();
    void changedChanged();

private:
    void setChanged(std::optional<document::Opus> changed);

    bool writing_ = false;
    std::optional<document::Opus> changed_;
};

}  // namespace quillmar::learning
