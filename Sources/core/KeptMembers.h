#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Failure.h"
#include "core/Json.h"

namespace quillmar::json {

// A JSON object that a store reads member by member and writes back whole. The members its reader cannot
// take (damaged, of a wrong type, or written by a newer build) are kept as the very text they were, and
// the fields of a member it does read but that its writer leaves out (a newer build's) are kept with the
// member, so a rewrite by this build loses none of them.
class KeptMembers {
public:
    // One member as it stands: its key and the text from the key's opening quote to the end of its value.
    struct Raw {
        std::string key;
        std::string text;
    };

    // Reads `text`, which must be one JSON object: `read` gets each member's key and value and gives the
    // entry, or nothing (or throws) for a member it cannot take, which is kept. A key seen before is kept
    // too, so the first reading of a name wins. With `encode` (the writer's own), the fields of a read
    // member that its encoding lacks, at any depth of nested objects and of arrays that keep their
    // length, are kept for `write`. Once `most` entries are read, the members after them are kept
    // unread as well (`beyond` counts them), so a store grown past its cap costs little more than its
    // text. Throws `Failure` when the text is not one object within `limits`.
    template <class T>
    static std::map<std::string, T> read(
        std::string_view text, KeptMembers& kept,
        const std::function<std::optional<T>(std::string_view key, const In& value)>& read,
        const Limits& limits = {}, const std::function<Value(const T&)>& encode = {},
        std::size_t most = SIZE_MAX) {
        std::map<std::string, T> out;
        const Value root = parse(text, limits);
        if (root.kind() != Value::Kind::object) throw Failure("JSON: not an object");
        const auto spans = split(text, root);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const auto& [key, value] = root.members()[i];
            std::optional<T> entry;
            if (out.size() >= most) {
                ++kept.beyond_;
            } else if (!out.contains(key)) {
                try {
                    entry = read(key, In(value));
                    if (entry && encode) kept.keepFields(key, value, encode(*entry));
                } catch (const std::exception&) {
                    entry.reset();
                }
            }
            if (entry) {
                out.emplace(key, std::move(*entry));
            } else {
                kept.members_.push_back({key, std::string(spans[i])});
            }
        }
        return out;
    }

    // The object text of `entries` (each value as `encode` gives it, written with `writer`) with every kept
    // member merged in, all in byte order of their keys. Throws what `encode` and `write` throw.
    template <class T>
    std::string write(const std::map<std::string, T>& entries, const std::function<Value(const T&)>& encode,
                      std::string (*writer)(const Value&) = &json::write) const {
        std::vector<Raw> written;
        written.reserve(entries.size());
        for (const auto& [key, entry] : entries) {
            const auto fields = fields_.find(key);
            const Value value = fields == fields_.end() ? encode(entry) : merged(encode(entry), fields->second);
            written.push_back({key, writer(Value(key)) + ":" + writer(value)});
        }
        return join(std::move(written));
    }

    // The text of the value of the first member `key` of `text`, one JSON object already parsed as `root`,
    // as it stands: for a collection nested one level down. Nothing when there is no such member.
    static std::optional<std::string_view> valueText(std::string_view text, const Value& root, std::string_view key);

    // Drops the kept members under `key`: an entry of that name now replaces them.
    void drop(std::string_view key);
    // Drops everything kept under `key`, the fields of its read member too: the entry of that name is a
    // new one, or gone.
    void forget(std::string_view key);
    bool contains(std::string_view key) const;
    // How many members were kept unread only because the cap of entries was reached.
    std::size_t beyond() const noexcept { return beyond_; }
    // How many read members have fields kept.
    std::size_t fieldsKept() const noexcept { return fields_.size(); }
    std::size_t size() const noexcept { return members_.size(); }
    bool empty() const noexcept { return members_.empty(); }
    const std::vector<Raw>& members() const noexcept { return members_; }

private:
    // A field of a read member that this build's writer leaves out: where it sits below the member's value
    // (the keys of the objects and the places in the arrays around it, with each array's length), its
    // key, and its value as compact JSON.
    struct Step {
        std::string key;
        std::size_t index = 0;
        std::size_t length = 0;
        bool item = false;
    };
    struct Field {
        std::vector<Step> path;
        std::string key;
        std::string text;
    };

    void keepFields(const std::string& key, const Value& stored, const Value& written);
    // `written` with the kept fields put back where they were; a field whose key the writer now writes
    // itself, or whose place is gone (no longer an object, an array of another length), stays out.
    static Value merged(const Value& written, const std::vector<Field>& fields);

    // The text of each member of `root`, parsed from `text`, in document order.
    static std::vector<std::string_view> split(std::string_view text, const Value& root);
    std::string join(std::vector<Raw> written) const;

    std::vector<Raw> members_;
    std::size_t beyond_ = 0;
    std::map<std::string, std::vector<Field>, std::less<>> fields_;
};

}  // namespace quillmar::json
