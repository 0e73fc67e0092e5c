/*
 * Builds the typed reads on one virtual lookup: each asks `object` for the value, tests which kind
 * it holds, and converts it or falls back to false, 0 or nothing. It also holds the process-wide
 * store, opened on first use under `instanceLock`, and the record of failed writes under
 * `failureLock_`. A store reports from its `change` through `writeFailed` or `writeStored`; the
 * first queues a failure of a new cause and calls the watchers, which can then collect it with
 * `takeWriteFailure`.
 */
#include "platform/defaults/Defaults.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/defaults/Folders.h"
#include "platform/defaults/linux/FileDefaults.h"

namespace quillmar::platform {

namespace {

// Only `a` is folded, and only its ASCII letters, so `b` must already be lower case: "YES" matches
// "yes", but "yes" does not match "YES".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// from_chars stops at the first character it cannot use, so the end pointer decides: "12px" reads
// 12, leaves "px" and gives nothing. A leading space or plus sign and a value beyond 64 bits give
// nothing either.
std::optional<std::int64_t> wholeInteger(std::string_view s) {
    std::int64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// from_chars also reads "inf" and "nan"; the finite check turns them away. "1e3" gives 1000.
std::optional<double> wholeNumber(std::string_view s) {
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<bool> textBoolean(std::string_view s) {
    if (equalsIgnoringCase(s, "true") || equalsIgnoringCase(s, "yes")) return true;
    if (equalsIgnoringCase(s, "false") || equalsIgnoringCase(s, "no")) return false;
    return std::nullopt;
}

// The clamps must come before the cast, which is undefined for a double out of range. -2^63 itself
// fits, so the lower test is strict; 2^63 does not, so the upper one is not. -2.9 gives -2.
std::int64_t truncated(double d) {
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; anything at or beyond it is clamped.
    constexpr double limit = 9223372036854775808.0;
    if (d >= limit) return std::numeric_limits<std::int64_t>::max();
    if (d < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

}  // namespace

bool Defaults::boolean(std::string_view key) const {
    auto v = object(key);
    if (!v) return false;
    if (auto* b = std::get_if<bool>(&*v)) return *b;
    if (auto* i = std::get_if<std::int64_t>(&*v)) return *i != 0;
    if (auto* d = std::get_if<double>(&*v)) return *d != 0;
    if (auto* s = std::get_if<std::string>(&*v)) {
        if (auto b = textBoolean(*s)) return *b;
        // Reached only by texts that are no Boolean word: "0.5" is true, "0" is false, and "maybe"
        // falls through to false.
        if (auto d = wholeNumber(*s)) return *d != 0;
    }
    return false;
}

std::int64_t Defaults::integer(std::string_view key) const {
    auto v = object(key);
    if (!v) return 0;
    if (auto* b = std::get_if<bool>(&*v)) return *b ? 1 : 0;
    if (auto* i = std::get_if<std::int64_t>(&*v)) return *i;
    if (auto* d = std::get_if<double>(&*v)) return truncated(*d);
    if (auto* s = std::get_if<std::string>(&*v)) {
        // The integer reading goes first because a double cannot hold every 64-bit value:
        // "9007199254740993" would come back ending in 2. A text too big for it is read as a
        // double and clamped.
        if (auto i = wholeInteger(*s)) return *i;
        if (auto d = wholeNumber(*s)) return truncated(*d);
        if (auto b = textBoolean(*s)) return *b ? 1 : 0;
    }
    return 0;
}

double Defaults::number(std::string_view key) const {
    auto v = object(key);
    if (!v) return 0;
    if (auto* b = std::get_if<bool>(&*v)) return *b ? 1 : 0;
    if (auto* i = std::get_if<std::int64_t>(&*v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&*v)) return *d;
    if (auto* s = std::get_if<std::string>(&*v)) {
        if (auto d = wholeNumber(*s)) return *d;
        if (auto b = textBoolean(*s)) return *b ? 1 : 0;
    }
    return 0;
}

std::optional<std::string> Defaults::string(std::string_view key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(&*v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&*v)) {
        char buffer[32];
        // Gives the shortest text that reads back as the same double, at most 24 characters, so
        // the buffer suffices. No terminator is written, hence the end pointer.
        auto r = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return std::string(buffer, r.ptr);
    }
    return std::nullopt;
}

std::optional<Bytes> Defaults::data(std::string_view key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (auto* b = std::get_if<Bytes>(&*v)) return *b;
    return std::nullopt;
}

namespace {

std::mutex instanceLock;
std::shared_ptr<Defaults>& instance() {
    static std::shared_ptr<Defaults> current;
    return current;
}

}  // namespace

Defaults& defaults() {
    std::lock_guard lock(instanceLock);
    auto& current = instance();
    // The lock is held while the file is opened, so two first callers cannot open it twice. If
    // opening throws, `current` stays empty and the next call tries again.
    if (!current) current = std::make_shared<FileDefaults>(FileDefaults::standardFile());
    return *current;
}

std::shared_ptr<Defaults> installDefaults(std::shared_ptr<Defaults> replacement) {
    std::lock_guard lock(instanceLock);
    auto previous = std::move(instance());
    instance() = std::move(replacement);
    return previous;
}

std::optional<DefaultsWriteFailure> Defaults::lastWriteFailure() const {
    std::lock_guard lock(failureLock_);
    return last_;
}

std::optional<DefaultsWriteFailure> Defaults::takeWriteFailure() {
    std::lock_guard lock(failureLock_);
    if (untold_.empty()) return std::nullopt;
    DefaultsWriteFailure next = std::move(untold_.front());
    untold_.erase(untold_.begin());
    return next;
}

// Numbers start at 1 and count up. A failure that is already waiting does not trigger a call to a
// new watcher.
int Defaults::watchWriteFailures(std::function<void()> watcher) {
    std::lock_guard lock(failureLock_);
    const int watch = ++nextWatch_;
    watchers_.emplace(watch, std::move(watcher));
    return watch;
}

void Defaults::unwatchWriteFailures(int watch) {
    std::lock_guard lock(failureLock_);
    watchers_.erase(watch);
}

void Defaults::writeFailed(DefaultsWriteFailure failure) {
    std::vector<std::function<void()>> tell;
    {
        std::lock_guard lock(failureLock_);
        // Set before the cause is checked, so `lastWriteFailure` also shows repeats that the
        // watchers are not told about.
        last_ = failure;
        // The error number is part of the cause: an unwritable store with EROFS and later with
        // ENOSPC is told twice.
        const std::pair cause{failure.cause, failure.error};
        if (std::find(causes_.begin(), causes_.end(), cause) != causes_.end()) return;
        causes_.push_back(cause);
        untold_.push_back(std::move(failure));
        // Copied, so that a watcher may add or remove watches while this list is being called.
        for (const auto& [_, watcher] : watchers_) tell.push_back(watcher);
    }
    // Outside the lock: a watcher may well take the failure at once.
    for (const auto& watcher : tell) watcher();
}

// Leaves `untold_` and `causes_` alone: a waiting failure can still be taken, and a cause that
// returns after a good write is not told again.
void Defaults::writeStored() {
    std::lock_guard lock(failureLock_);
    last_.reset();
}

std::optional<DefaultsList> Defaults::list(std::string_view key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    if (auto* l = std::get_if<DefaultsList>(&*v)) return *l;
    return std::nullopt;
}

}  // namespace quillmar::platform
