#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bytes.h"
#include "document/Opus.h"
#include "ideas/NoteTransform3.h"

namespace quillmar::ideas {

// A declarative arrangement plug-in: up to sixteen steps, each changing velocity, pitch, length or timing
// of every n-th note onset. It holds no code. A value comes only from `parse`, so every one is valid.
class ArrangementPlugin3 final : public NoteTransform3 {
public:
    struct Step {
        enum class Operation { velocity, transpose, gate, delay };
        Operation op = Operation::velocity;
        std::int64_t value = 0;
        std::int64_t every = 1;
        std::int64_t offset = 0;
        friend bool operator==(const Step&, const Step&) = default;
    };

    static constexpr std::size_t mostBytes = 16'384;

    std::int64_t api() const noexcept { return api_; }
    const std::string& id() const noexcept { return id_; }
    std::string name() const override { return name_; }
    std::int64_t version() const noexcept { return version_; }
    const std::vector<Step>& steps() const noexcept { return steps_; }

    // The note after every step whose `every` and `offset` pick this onset, in file order, each on the
    // result of the one before. Velocity is held to 1…127; pitch is not clamped.
    document::Tone3 transform(const document::Tone3& note, std::int64_t onset) const override;

    // The bytes of a plug-in file, read through one descriptor opened without following a link and
    // without waiting on a FIFO, never more than 16,385 bytes. Throws the plug-in error for anything that
    // is not a regular file (a folder, a FIFO, a socket, a link) or holds more than 16,384 bytes, and the
    // file system's own error (`SystemFailure`) otherwise.
    static Bytes read(const std::filesystem::path& path);
    // The validated plug-in, or the plug-in error for any fault of size, syntax, keys, types or values.
    static ArrangementPlugin3 parse(std::string_view bytes);
    static ArrangementPlugin3 parse(const Bytes& bytes) { return parse(bytes.view()); }
    // The shipped example "Chamber Pulse"; the plug-in error when its resource is missing.
    static ArrangementPlugin3 example();

    // "无效的编曲插件，请检查版本、标识、步骤和参数。" / "Invalid arrangement plug-in. Check API, ID, steps and values."
    static std::string message(bool english);

    friend bool operator==(const ArrangementPlugin3& a, const ArrangementPlugin3& b) {
        return a.api_ == b.api_ && a.id_ == b.id_ && a.name_ == b.name_ && a.version_ == b.version_ &&
               a.steps_ == b.steps_;
    }

private:
    ArrangementPlugin3() = default;

    std::int64_t api_ = 1;
    std::string id_;
    std::string name_;
    std::int64_t version_ = 1;
    std::vector<Step> steps_;
};

}  // namespace quillmar::ideas
