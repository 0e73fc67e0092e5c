/*
 * Loads a JSON description of note changes and applies it to single notes. Bytes go from read,
 * which limits what the file may be and hold, to parse, which checks structure first and values
 * second before it returns a plug-in. transform makes no checks of its own and leans on those in
 * parse, above all that every is at least 1. Faults in the content end in one refusal message,
 * while failures of the file system keep their own error.
 */
#include "ideas/ArrangementPlugin3.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include "core/Files3.h"
#include "core/Json.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "engine/Resources.h"

namespace quillmar::ideas {

namespace {

using Kind = json::Value::Kind;
using Operation = ArrangementPlugin3::Step::Operation;

OpusError refusal() { return OpusError(ArrangementPlugin3::message(Lang::english())); }

// Owns the open file so that each throw in read closes it. Copying is deleted because two owners
// would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);  // a failed close changes nothing read
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

const json::Limits& limits() {
    static const json::Limits l = [] {
        json::Limits limits;
        limits.values = 1'024;
        limits.members = 64;
        limits.items = 256;
        limits.depth = 8;
        limits.uniqueKeys = true;
        return limits;
    }();
    return l;
}

// Equal sizes with each member listed mean an exact key set only because limits asks for unique
// keys. With repeats allowed, api twice and no steps would still count five members and pass.
bool keysAre(const json::Value& object, std::initializer_list<std::string_view> keys) {
    const auto& members = object.members();
    return members.size() == keys.size() && std::all_of(members.begin(), members.end(), [&](const auto& m) {
               return std::find(keys.begin(), keys.end(), m.first) != keys.end();
           });
}

std::int64_t integer(const json::Value& object, std::string_view key) {
    const auto n = json::integral(object.find(key));
    if (!n) throw refusal();
    return *n;
}

std::string_view string(const json::Value& object, std::string_view key) {
    const json::Value* v = object.find(key);
    if (!v || v->kind() != Kind::string) throw refusal();
    return v->string();
}

std::optional<Operation> operation(std::string_view word) {
    if (word == "velocity") return Operation::velocity;
    if (word == "transpose") return Operation::transpose;
    if (word == "gate") return Operation::gate;
    if (word == "delay") return Operation::delay;
    return std::nullopt;
}

// Wants at least two dot-separated labels, each opening with a to z: studio.pulse-2 passes, studio
// alone has one label, and studio..pulse or a trailing dot gives an empty label and fails. Only
// ASCII gets through, so 80 bytes is also 80 characters.
bool validId(std::string_view id) {
    if (id.size() > 80) return false;
    std::size_t labels = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t dot = id.find('.', from);
        const std::string_view label = id.substr(from, dot == std::string_view::npos ? id.size() - from : dot - from);
        ++labels;
        if (label.empty() || label.front() < 'a' || label.front() > 'z') return false;
        for (char c : label)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
        if (dot == std::string_view::npos) break;
        from = dot + 1;
    }
    return labels >= 2;
}

bool blank(utf8proc_int32_t cp) {
    const auto category = utf8proc_category(cp);
    // Tab to carriage return and U+0085 are control characters in Unicode's categories, so the
    // separator test alone would miss them.
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP ||
           (cp >= 0x09 && cp <= 0x0D) || cp == 0x85;
}

bool validName(std::string_view name) {
    const std::size_t characters = text::graphemeCount(name);
    if (characters < 1 || characters > 56) return false;
    std::vector<utf8proc_int32_t> points;
    const auto* at = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
    auto left = static_cast<utf8proc_ssize_t>(name.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(at, left, &cp);
        if (n <= 0) return false;
        points.push_back(cp);
        at += n;
        left -= n;
    }
    if (points.empty() || blank(points.front()) || blank(points.back())) return false;
    // Format characters are refused along with controls. That rules out invisible ones such as
    // U+200D, and with it the emoji sequences it joins.
    return std::none_of(points.begin(), points.end(), [](utf8proc_int32_t cp) {
        const auto category = utf8proc_category(cp);
        return category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CF;
    });
}

bool inRange(const ArrangementPlugin3::Step& step) {
    auto within = [](std::int64_t v, std::int64_t lo, std::int64_t hi) { return v >= lo && v <= hi; };
    bool value = false;
    switch (step.op) {
        case Operation::velocity: value = within(step.value, -63, 63); break;
        case Operation::transpose: value = within(step.value, -24, 24); break;
        case Operation::gate: value = within(step.value, 10, 100); break;
        case Operation::delay: value = within(step.value, 0, 300); break;
    }
    // With every at least 1, the remainder in transform never divides by zero. An offset equal to
    // every or larger could never match an onset, so it is refused.
    return value && within(step.every, 1, 64) && step.offset >= 0 && step.offset < step.every;
}

}  // namespace

std::string ArrangementPlugin3::message(bool english) {
    return english ? "Invalid arrangement plug-in. Check API, ID, steps and values."
                   : "无效的编曲插件，请检查版本、标识、步骤和参数。";
}

document::Tone3 ArrangementPlugin3::transform(const document::Tone3& note, std::int64_t onset) const {
    document::Tone3 t = note;
    for (const Step& step : steps_) {
        // An every of 4 with offset 1 picks onsets 1, 5, 9 and so on.
        if (onset % step.every != step.offset) continue;
        switch (step.op) {
            // The clamp acts after each step, so order matters: 120 with +20 and then -20 goes to
            // 127 and ends at 107, not 120.
            case Operation::velocity: t.velocity = std::clamp<std::int64_t>(t.velocity + step.value, 1, 127); break;
            case Operation::transpose: t.pitch += step.value; break;
            // A percentage of the length so far, so two gates of 50 leave a quarter.
            case Operation::gate: t.duration = static_cast<double>(step.value) / 100 * t.duration; break;
            case Operation::delay: t.lag += static_cast<double>(step.value) / 1000; break;
        }
    }
    return t;
}

Bytes ArrangementPlugin3::read(const std::filesystem::path& path) {
    static constexpr std::string_view what = "无法读取文件";
    // One descriptor is checked and read, so the object checked is the object read; O_NONBLOCK keeps a
    // FIFO from holding the reader, O_NOFOLLOW refuses a link.
    int raw;
    do {
        raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        // With O_NOFOLLOW a link fails as ELOOP, and opening a socket gives ENXIO. Both mean the
        // wrong kind of file, so they get the plug-in error.
        if (errno == ELOOP || errno == ENXIO) throw refusal();
        throw SystemFailure::of(what, path, errno);
    }
    Descriptor fd(raw);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw SystemFailure::of(what, path, errno);
    if (!S_ISREG(st.st_mode)) throw refusal();

    // One byte beyond the limit tells a full file from one too large without relying on a size
    // that may change. After 16,384 bytes there is room for one more read, which returns 0 at the
    // end of the file; 16,385 bytes end the loop and are refused.
    std::string buffer(mostBytes + 1, '\0');
    std::size_t have = 0;
    while (have <= mostBytes) {
        const ssize_t n = ::read(fd.get(), buffer.data() + have, buffer.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw SystemFailure::of(what, path, errno);
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have > mostBytes) throw refusal();
    buffer.resize(have);
    return Bytes(std::move(buffer));
}

ArrangementPlugin3 ArrangementPlugin3::parse(std::string_view bytes) {
    // Callers may pass bytes that never went through read, so the size limit is tested here too.
    if (bytes.size() > mostBytes || !text::validUtf8(bytes)) throw refusal();
    json::Value root;
    try {
        root = json::parse(bytes, limits());
    } catch (const Failure&) {
        throw refusal();
    }
    if (root.kind() != Kind::object) throw refusal();
    // Must come before the result of find is dereferenced below, as it proves that steps exists.
    if (!keysAre(root, {"api", "id", "name", "version", "steps"})) throw refusal();
    const json::Value& steps = *root.find("steps");
    if (steps.kind() != Kind::array || steps.items().empty() || steps.items().size() > 16) throw refusal();
    for (const json::Value& step : steps.items())
        if (step.kind() != Kind::object || !keysAre(step, {"op", "value", "every", "offset"})) throw refusal();

    ArrangementPlugin3 plugin;
    plugin.api_ = integer(root, "api");
    plugin.id_ = std::string(string(root, "id"));
    plugin.name_ = std::string(string(root, "name"));
    plugin.version_ = integer(root, "version");
    for (const json::Value& item : steps.items()) {
        Step step;
        const auto op = operation(string(item, "op"));
        if (!op) throw refusal();
        step.op = *op;
        step.value = integer(item, "value");
        step.every = integer(item, "every");
        step.offset = integer(item, "offset");
        plugin.steps_.push_back(step);
    }

    if (plugin.api_ != 1) throw refusal();
    if (plugin.version_ < 1 || plugin.version_ > 999'999) throw refusal();
    if (!validId(plugin.id_)) throw refusal();
    if (!validName(plugin.name_)) throw refusal();
    if (!std::all_of(plugin.steps_.begin(), plugin.steps_.end(), inRange)) throw refusal();
    return plugin;
}

ArrangementPlugin3 ArrangementPlugin3::example() {
    const auto path = engine::Resources::main().find("Chamber-Pulse.plugin", "json");
    if (!path) throw refusal();
    // The shipped example takes the same path as any other plug-in file and has to pass the same
    // checks.
    return parse(read(*path));
}

}  // namespace quillmar::ideas
