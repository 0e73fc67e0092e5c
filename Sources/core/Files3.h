#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/Bytes.h"
#include "core/Failure.h"

namespace quillmar {

// A failed system call: the message names the file and the system's reason; `error()` is the errno.
class SystemFailure : public Failure {
public:
    SystemFailure(std::string message, int error) : Failure(std::move(message)), error_(error) {}
    int error() const noexcept { return error_; }

    // "<what> “<path>”：<the system's reason>"; in an English interface the known openings ("无法写入文件"
    // and the others the program stores) read in English, "Cannot write file “<path>”: <reason>".
    static std::string describe(std::string_view what, const std::filesystem::path& path, int error);
    static SystemFailure of(std::string_view what, const std::filesystem::path& path, int error) {
        return SystemFailure(describe(what, path, error), error);
    }

private:
    int error_;
};

// A file larger than the reader accepts; nothing of it was kept.
class FileTooLarge : public OpusError {
public:
    FileTooLarge() : OpusError("文件过大") {}
};

class Files3 {
public:
    // The largest project document and the largest file `read` accepts: 270 MiB.
    static constexpr std::uint64_t cap = 283'115'520;

    // Whether a file or folder is at the path, ignoring trailing "/" (the root stays "/"). Follows
    // symbolic links, so a dangling link does not count.
    static bool exists(const std::filesystem::path& path);

    // SHA-256 as 64 lowercase hexadecimal digits.
    static std::string hash(const Bytes& data);
    static std::string hash(std::string_view data);

    // The whole of a regular file. The size is checked before reading and again while reading, so a
    // file that grows past `limit` meanwhile is refused too. Throws `FileTooLarge` ("文件过大") over the
    // limit, `SystemFailure` when the file cannot be opened or read or is not a regular file (a folder,
    // a pipe or a device). Never maps the file: another program truncating it must not kill this one.
    static Bytes read(const std::filesystem::path& path, std::uint64_t limit = cap);

    // What can be read from a descriptor (standard input) up to its end, at most `limit` bytes: one
    // byte past the limit is read and the rest refused with `FileTooLarge`, so nothing larger is ever
    // held. `SystemFailure` (naming `name`) when reading fails.
    static Bytes readStream(int fd, std::string_view name, std::uint64_t limit = cap);
};

}  // namespace quillmar
