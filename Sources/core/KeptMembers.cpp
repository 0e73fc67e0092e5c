#include "core/KeptMembers.h"

#include <algorithm>
#include <unordered_set>

namespace quillmar::json {

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The members of an object by key, for lookups that stay fast in an object of many members; a small one
// is searched in place. The first member of a key twice is the one found, as readers find it.
class Index {
public:
    explicit Index(const Value& object) : object_(object) {
        const auto& members = object.members();
        if (members.size() <= small) return;
        sorted_.reserve(members.size());
        for (const auto& [key, value] : members) sorted_.emplace_back(key, &value);
        std::stable_sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    const Value* find(std::string_view key) const {
        if (object_.members().size() <= small) return object_.find(key);
        const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                         [](const auto& entry, std::string_view k) { return entry.first < k; });
        return at != sorted_.end() && at->first == key ? at->second : nullptr;
    }

private:
    static constexpr std::size_t small = 16;
    const Value& object_;
    std::vector<std::pair<std::string_view, const Value*>> sorted_;
};

// Whether member `i` of `object` repeats the key of an earlier one.
bool repeated(const Value& object, std::size_t i, std::unordered_set<std::string_view>& seen) {
    const auto& members = object.members();
    if (members.size() > 16) return !seen.insert(members[i].first).second;
    for (std::size_t j = 0; j < i; ++j) {
        if (members[j].first == members[i].first) return true;
    }
    return false;
}

}  // namespace

void KeptMembers::keepFields(const std::string& key, const Value& stored, const Value& written) {
    std::vector<Field> fields;
    std::vector<Step> path;
    const std::function<void(const Value&, const Value&)> walk = [&](const Value& from, const Value& to) {
        if (from.kind() == Value::Kind::array && to.kind() == Value::Kind::array) {
            // Items are matched by place, so only while the array keeps its length.
            const std::size_t n = from.items().size();
            if (to.items().size() != n) return;
            for (std::size_t i = 0; i < n; ++i) {
                path.push_back({{}, i, n, true});
                walk(from.items()[i], to.items()[i]);
                path.pop_back();
            }
            return;
        }
        if (from.kind() != Value::Kind::object || to.kind() != Value::Kind::object) return;
        const Index keys(to);
        // A key twice is read by its first member, so only that one is kept.
        std::unordered_set<std::string_view> seen;
        for (std::size_t i = 0; i < from.members().size(); ++i) {
            if (repeated(from, i, seen)) continue;
            const auto& [name, value] = from.members()[i];
            if (const Value* mine = keys.find(name)) {
                path.push_back({name});
                walk(value, *mine);
                path.pop_back();
            } else {
                fields.push_back({path, name, json::write(value)});
            }
        }
    };
    walk(stored, written);
    if (!fields.empty()) fields_.insert_or_assign(key, std::move(fields));
}

Value KeptMembers::merged(const Value& written, const std::vector<Field>& fields) {
    using Here = std::vector<const Field*>;
    const std::function<Value(const Value&, std::size_t, const Here&)> merge =
        [&](const Value& to, std::size_t depth, const Here& here) -> Value {
        if (to.kind() == Value::Kind::array) {
            const std::size_t n = to.items().size();
            std::map<std::size_t, Here> at;
            for (const Field* f : here) {
                if (f->path.size() <= depth) continue;
                const Step& step = f->path[depth];
                if (step.item && step.length == n) at[step.index].push_back(f);
            }
            if (at.empty()) return to;
            Value out = Value::array(n);
            for (std::size_t i = 0; i < n; ++i) {
                const auto inside = at.find(i);
                out.push(inside == at.end() ? to.items()[i] : merge(to.items()[i], depth + 1, inside->second));
            }
            return out;
        }
        if (to.kind() != Value::Kind::object) return to;
        Value out = Value::object(to.members().size() + here.size());
        std::map<std::string_view, Here> deeper;
        for (const Field* f : here) {
            if (f->path.size() > depth && !f->path[depth].item) deeper[f->path[depth].key].push_back(f);
        }
        for (const auto& [name, value] : to.members()) {
            const auto inside = deeper.find(name);
            out.set(name, inside == deeper.end() ? value : merge(value, depth + 1, inside->second));
        }
        const Index keys(to);
        for (const Field* f : here) {
            // Parsed from the kept text, which outlives the write that uses the value.
            if (f->path.size() == depth && !keys.find(f->key)) out.set(f->key, parse(f->text));
        }
        return out;
    };
    Here all;
    all.reserve(fields.size());
    for (const Field& f : fields) all.push_back(&f);
    return merge(written, 0, all);
}

std::vector<std::string_view> KeptMembers::split(std::string_view text, const Value& root) {
    // The text has been parsed already, so this walk only has to find where each member ends: at a comma
    // or the closing brace outside any string and any nested container.
    std::vector<std::string_view> out;
    std::size_t i = text.find('{') + 1;
    while (out.size() < root.members().size()) {
        while (i < text.size() && (space(text[i]) || text[i] == ',')) ++i;
        const std::size_t from = i;
        int depth = 0;
        bool quoted = false;
        std::size_t end = i;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                if (c == '\\') ++i;
                else if (c == '"') quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
            if (!space(c)) end = i + 1;
        }
        if (end <= from) throw Failure("JSON: a member could not be found");
        out.push_back(text.substr(from, end - from));
    }
    return out;
}

std::optional<std::string_view> KeptMembers::valueText(std::string_view text, const Value& root,
                                                       std::string_view key) {
    if (root.kind() != Value::Kind::object) return std::nullopt;
    const auto spans = split(text, root);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (root.members()[i].first != key) continue;
        // Past the key's closing quote, then the colon and the space around it.
        std::string_view member = spans[i];
        std::size_t at = 1;
        for (; at < member.size() && member[at] != '"'; ++at) {
            if (member[at] == '\\') ++at;
        }
        at = member.find(':', at + 1) + 1;
        while (at < member.size() && space(member[at])) ++at;
        return member.substr(at);
    }
    return std::nullopt;
}

std::string KeptMembers::join(std::vector<Raw> written) const {
    // A kept member goes after a written one of the same key, so the entry this build wrote reads first.
    std::vector<const Raw*> all;
    all.reserve(written.size() + members_.size());
    for (const Raw& raw : written) all.push_back(&raw);
    for (const Raw& raw : members_) all.push_back(&raw);
    std::stable_sort(all.begin(), all.end(), [](const Raw* a, const Raw* b) { return a->key < b->key; });
    std::string out = "{";
    for (const Raw* raw : all) {
        if (out.size() > 1) out += ',';
        out += raw->text;
    }
    out += '}';
    return out;
}

void KeptMembers::drop(std::string_view key) {
    std::erase_if(members_, [&](const Raw& raw) { return raw.key == key; });
}

void KeptMembers::forget(std::string_view key) {
    drop(key);
    if (const auto found = fields_.find(key); found != fields_.end()) fields_.erase(found);
}

bool KeptMembers::contains(std::string_view key) const {
    return std::any_of(members_.begin(), members_.end(), [&](const Raw& raw) { return raw.key == key; });
}

}  // namespace quillmar::json
