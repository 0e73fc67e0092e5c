/*
 * Keeps one process-wide type database behind a mutex and builds the Qt-backed one on first use.
 */
#include "platform/filetypes/FileTypes.h"

#include <mutex>

#include "platform/filetypes/linux/MimeFileTypes.h"

namespace quillmar::platform {

FileType genericData() { return {"application/octet-stream", "All files (*)"}; }

FileType plainText(const FileTypes& types) {
    // The fallback serves databases without this type, such as a fake with nothing added.
    return types.named("text/plain").value_or(FileType{"text/plain", "Plain text (*.txt)"});
}

namespace {

std::mutex instanceLock;
std::shared_ptr<const FileTypes>& instance() {
    static std::shared_ptr<const FileTypes> current;
    return current;
}

}  // namespace

const FileTypes& fileTypes() {
    std::lock_guard hold(instanceLock);
    auto& current = instance();
    if (!current) current = std::make_shared<MimeFileTypes>();
    // The reference outlives the lock, so keep the pointer installFileTypes returns while older
    // references are in use.
    return *current;
}

std::shared_ptr<const FileTypes> installFileTypes(std::shared_ptr<const FileTypes> replacement) {
    std::lock_guard hold(instanceLock);
    auto previous = std::move(instance());
    instance() = std::move(replacement);
    return previous;
}

}  // namespace quillmar::platform
