/*
 * Stores practice pieces in a vault, reads them back, hands out the library in use and tracks work
 * not yet kept. Storing and opening both give the piece a fresh id, so neither result shares one
 * with its source. The guard expects an order of calls: `begin` ties it to a baseline, then `edit`
 * and `kept` report against that baseline and are ignored when its id differs or none was given.
 */
#include "learning/PracticeLibrary3.h"

#include <mutex>

#include "core/Failure.h"
#include "core/Files3.h"
#include "platform/defaults/Folders.h"

namespace quillmar::learning {

namespace fs = std::filesystem;
using document::Opus;
using document::Vault3;

namespace {

std::mutex chosenLock;
// Touch this only while holding `chosenLock`; the reference it returns is not guarded by itself.
std::shared_ptr<PracticeLibrary3>& chosen() {
    static std::shared_ptr<PracticeLibrary3> library;
    return library;
}

// Links resolved and the path made normal; a path not (yet) there is resolved as far as it exists.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) throw Failure::invalid();
    return real.lexically_normal();
}

bool sameComponents(const fs::path& a, const fs::path& b) {
    auto i = a.begin(), j = b.begin();
    // Trailing empty components ("dir/") do not count.
    auto skip = [](fs::path::iterator& it, const fs::path& p) {
        while (it != p.end() && it->empty()) ++it;
    };
    for (;;) {
        skip(i, a);
        skip(j, b);
        // Equal only if both paths run out together: "a/b" matches "a/b/", but not "a/b/c".
        if (i == a.end() || j == b.end()) return i == a.end() && j == b.end();
        if (*i != *j) return false;
        ++i;
        ++j;
    }
}

}  // namespace

const std::shared_ptr<PracticeLibrary3>& PracticeLibrary3::local() {
    static const std::shared_ptr<PracticeLibrary3> library = std::make_shared<PracticeLibrary3>(
        std::make_shared<Vault3>(platform::Folders::data(Vault3::studioFolderName) / "PracticePieces",
                                 Vault3::studioByteLimit));
    return library;
}

void PracticeLibrary3::keep(Opus score, const std::string& title) const {
    score.title = title;
    score.id = Uuid::make();
    vault_->store(score, true);
}

Opus PracticeLibrary3::read(const fs::path& file) const {
    if (file.extension().string() != ".json") throw Failure::invalid();
    const fs::path real = resolved(file);
    // Comparing the resolved parent refuses a link that leads out of the folder, and also a file
    // in a subfolder, whose parent is one level too deep.
    if (!sameComponents(real.parent_path(), resolved(folder()))) throw Failure::invalid();
    Opus piece = Opus::read(Files3::read(real));
    piece.id = Uuid::make();
    return piece;
}

std::shared_ptr<PracticeLibrary3> practiceLibrary3() {
    std::lock_guard lock(chosenLock);
    // The pointer is copied under the lock, so a caller keeps its library alive even if another is
    // set meanwhile.
    return chosen() ? chosen() : PracticeLibrary3::local();
}

void setPracticeLibrary3(std::shared_ptr<PracticeLibrary3> library) {
    std::lock_guard lock(chosenLock);
    chosen() = std::move(library);
}

void PracticeGuard3::setWriting(bool writing) {
    if (writing_ == writing) return;
    writing_ = writing;
    emit writingChanged();
}

void PracticeGuard3::setChanged(std::optional<Opus> changed) {
    const bool had = changed_.has_value();
    changed_ = std::move(changed);
    // Replacing one unkept project by another also signals; only empty to empty stays silent.
    if (had != changed_.has_value() || changed_) emit changedChanged();
}

void PracticeGuard3::begin(const std::optional<Opus>& baseline) {
    attemptID = baseline ? std::optional<Uuid>(baseline->id) : std::nullopt;
    saved.reset();
    setChanged(std::nullopt);
}

void PracticeGuard3::edit(const Opus& project, const Opus& baseline) {
    if (!attemptID || *attemptID != baseline.id) return;
    // Undoing back to the start, or to the project last kept, leaves nothing unkept.
    if (project == baseline || (saved && project == *saved))
        setChanged(std::nullopt);
    else
        setChanged(project);
}

void PracticeGuard3::kept(const Opus& project, const Opus& baseline) {
    if (!attemptID || *attemptID != baseline.id) return;
    saved = project;
    // An edit made since the kept project was taken differs from it and stays unkept.
    if (changed_ && *changed_ == project) setChanged(std::nullopt);
}

}  // namespace quillmar::learning
