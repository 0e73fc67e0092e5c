// Makes a folder unwritable for the length of a scope, as a read-only or full disk would, even for the
// superuser (who writes through permissions): the folder is moved aside and a plain file takes its name,
// so nothing can be made in it; for anyone else its permissions are taken away as well. Everything is
// put back as it was at the end of the scope.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quillmar::test {

class Unwritable {
public:
    explicit Unwritable(std::filesystem::path folder) : folder_(std::move(folder)), aside_(folder_) {
        aside_ += ".held";
        std::filesystem::create_directories(folder_);
        if (::geteuid() != 0) {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            readOnly_ = true;
            return;
        }
        std::filesystem::rename(folder_, aside_);
        std::ofstream(folder_) << "in the way\n";
    }
    ~Unwritable() { restore(); }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    // Writable again, with what the folder held.
    void restore() {
        std::error_code ignored;
        if (readOnly_) {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
            readOnly_ = false;
        } else if (std::filesystem::exists(aside_, ignored)) {
            std::filesystem::remove(folder_, ignored);
            std::filesystem::rename(aside_, folder_, ignored);
        }
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path aside_;
    bool readOnly_ = false;
};

}  // namespace quillmar::test
