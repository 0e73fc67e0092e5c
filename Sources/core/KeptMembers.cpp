#include "core/KeptMembers.h"

#include <algorithm>

namespace quillmar::json {

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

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

bool KeptMembers::contains(std::string_view key) const {
    return std::any_of(members_.begin(), members_.end(), [&](const Raw& raw) { return raw.key == key; });
}

}  // namespace quillmar::json
