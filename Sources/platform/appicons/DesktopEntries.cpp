/*
 * Turns desktop-entry text into `DesktopEntry` values and holds two process-wide objects, the
 * installed reader and the table of stream icon names. `parseDesktopEntry` cuts the text into
 * lines, `unescape` resolves the string escapes, and `splitExec` then splits the Exec value. Each
 * shared object has its own mutex, and the helpers that return it do not lock, so their callers
 * take the lock first.
 */
#include "platform/appicons/DesktopEntries.h"

#include <algorithm>
#include <mutex>

#include "platform/appicons/linux/XdgDesktopEntries.h"

namespace quillmar::platform {

namespace {

// A trailing carriage return goes too, so a file with CRLF line ends parses alike.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The escapes of a desktop-entry string value: \s \n \t \r \\ (a backslash before anything else stays).
std::string unescape(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out.push_back(v[i]);
            continue;
        }
        switch (char c = v[++i]) {
        case 's': out.push_back(' '); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '\\': out.push_back('\\'); break;
        default: out.push_back('\\'); out.push_back(c);
        }
    }
    return out;
}

bool truth(std::string_view v) { return v == "true"; }

std::mutex lock;
std::shared_ptr<DesktopEntries>& instance() {
    static std::shared_ptr<DesktopEntries> current;
    return current;
}

std::mutex iconLock;
std::map<std::string, std::string>& icons() {
    static std::map<std::string, std::string> table;
    return table;
}

}  // namespace

std::string DesktopEntry::displayName(std::string_view locale) const {
    // The modifier is cut as well as the encoding, so "sr_RS@latin" looks for "sr_RS" and then
    // "sr". An empty translation is passed over like a missing one.
    std::string_view l = locale.substr(0, locale.find_first_of(".@"));
    if (!l.empty()) {
        if (auto it = names.find(std::string(l)); it != names.end() && !it->second.empty()) return it->second;
        if (auto it = names.find(std::string(l.substr(0, l.find('_')))); it != names.end() && !it->second.empty())
            return it->second;
    }
    return name.empty() ? id : name;
}

std::string DesktopEntry::program() const {
    if (exec.empty()) return {};
    const std::string& first = exec.front();
    auto slash = first.rfind('/');
    return slash == std::string::npos ? first : first.substr(slash + 1);
}

std::optional<std::vector<std::string>> splitExec(std::string_view value) {
    std::vector<std::string> out;
    std::string word;
    // `inWord` is kept apart from the word's content so that a pair of quotes with nothing inside
    // still gives an argument: mpv "" x yields three. Quoted and bare text that touch join up, so
    // a"b c"d is the single argument ab cd.
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < value.size() && std::string_view("\"`$\\").find(value[i + 1]) != std::string_view::npos) {
                word.push_back(value[++i]);
            } else {
                word.push_back(c);
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) out.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (c == '"') {
            quoted = inWord = true;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inWord) out.push_back(std::move(word));
    return out;
}

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text) {
    DesktopEntry entry;
    bool found = false, inGroup = false;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // At a last line without a newline `end` is npos and adding 1 would wrap to 0, so the text
        // is emptied explicitly; otherwise the loop would never end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Only the first "[Desktop Entry]" group counts; a later group ends it.
            if (inGroup) break;
            inGroup = line == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup) continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trim(line.substr(0, eq));
        // Escapes are resolved before Exec is split, so its quoted parts go through two rounds:
        // "a\\$b" in the file becomes "a\$b" here and a$b in `splitExec`.
        std::string value = unescape(trim(line.substr(eq + 1)));
        // The locale is what stands between the brackets: Name[zh_CN] has 11 characters, so 5 are
        // taken from position 5. An Exec with an open quote leaves an empty vector but keeps the
        // entry.
        if (key == "Type") entry.type = value;
        else if (key == "Name") entry.name = value;
        else if (key.starts_with("Name[") && key.ends_with("]")) entry.names[std::string(key.substr(5, key.size() - 6))] = value;
        else if (key == "NoDisplay") entry.noDisplay = truth(value);
        else if (key == "Hidden") entry.hidden = truth(value);
        else if (key == "Exec") entry.exec = splitExec(value).value_or(std::vector<std::string>{});
        else if (key == "StartupWMClass") entry.startupWMClass = value;
        else if (key == "Icon") entry.icon = value;
    }
    if (!found) return std::nullopt;
    return entry;
}

DesktopEntries& desktopEntries() {
    std::lock_guard guard(lock);
    auto& current = instance();
    // Made on first use, and again after a null replacement was installed. The reference owns
    // nothing: it holds only while the reader stays installed or someone keeps the pointer that
    // `installDesktopEntries` returned.
    if (!current) current = std::make_shared<XdgDesktopEntries>();
    return *current;
}

std::shared_ptr<DesktopEntries> installDesktopEntries(std::shared_ptr<DesktopEntries> replacement) {
    std::lock_guard guard(lock);
    auto previous = std::move(instance());
    instance() = std::move(replacement);
    return previous;
}

void setStreamIcon(const std::string& appId, const std::string& iconName) {
    std::lock_guard guard(iconLock);
    icons()[appId] = iconName;
}

std::optional<std::string> streamIcon(const std::string& appId) {
    std::lock_guard guard(iconLock);
    auto it = icons().find(appId);
    if (it == icons().end()) return std::nullopt;
    // Copied out under the lock, since another thread may overwrite the stored name right after.
    return it->second;
}

}  // namespace quillmar::platform
