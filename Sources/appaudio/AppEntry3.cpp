/*
 * Maps the clients of one audio graph to desktop applications, and from there to stream nodes or a
 * sorted list for display. The other lookups go through appOf(), which first believes the id a
 * client states and then falls back to its program name. The matcher keeps references to the graph
 * and the desktop entries, so both must outlive it, and the pointers it returns point into that
 * graph.
 */
#include "appaudio/AppEntry3.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/appicons/DesktopEntries.h"
#include "platform/appicons/DesktopId.h"
#include "quillmar/AppIds.h"

namespace quillmar::appaudio {

bool isOwnAppId(std::string_view id) { return id == appIds::studio || id == appIds::companion; }

AppMatcher3::AppMatcher3(const platform::AudioGraph& graph, platform::DesktopEntries& entries, std::int64_t ownPid)
    : graph_(graph), entries_(entries), ownPid_(ownPid) {}

std::string AppMatcher3::claimedId(const platform::AudioClientInfo& c) const {
    if (!c.appId.empty()) return c.appId;
    // Tools that make their stream on a connection of their own state the id on the stream only.
    for (const auto& n : graph_.nodes)
        if (n.client == c.id && !n.appId.empty()) return n.appId;
    return {};
}

// True for a client of another program. Pids 0 and 1 are refused along with our own pid, and so is
// a client that states one of our ids under a different pid.
bool AppMatcher3::foreign(const platform::AudioClientInfo& c) const {
    return c.pid >= 2 && c.pid != ownPid_ && !isOwnAppId(claimedId(c));
}

std::string AppMatcher3::appOf(const platform::AudioClientInfo& c) {
    if (!foreign(c)) return {};
    std::string id;
    const std::string claimed = claimedId(c);
    // A stated id counts only when a desktop entry exists for it; otherwise the program name gets
    // its chance.
    if (platform::validDesktopId(claimed) && entries_.entry(claimed)) {
        id = claimed;
    } else if (!c.binary.empty()) {
        // Reading all entries is put off until a client needs it and then done once per matcher,
        // so later clients reuse the table.
        if (!scanned_) {
            scanned_ = true;
            for (auto& e : entries_.all()) {
                if (!e.visibleApplication()) continue;
                if (auto p = e.program(); !p.empty()) byProgram_.emplace_back(p, e.id);
                if (!e.startupWMClass.empty()) byProgram_.emplace_back(e.startupWMClass, e.id);
            }
        }
        // The first match wins, so when two entries share a program, the order of the scan
        // decides.
        for (const auto& [program, entryId] : byProgram_)
            if (program == c.binary) {
                id = entryId;
                break;
            }
    }
    // Ids found through the program table have not been checked yet, so the id rule and the test
    // for our own ids apply here to both paths.
    if (id.empty() || !platform::validDesktopId(id) || isOwnAppId(id)) return {};
    auto e = entries_.entry(id);
    if (!e || !e->visibleApplication()) return {};
    // A successful match also records the icon name the client gave, so a lookup has this side
    // effect.
    if (!c.iconName.empty()) platform::setStreamIcon(id, c.iconName);
    return id;
}

std::vector<const platform::AudioClientInfo*> AppMatcher3::clients(std::string_view id) {
    std::vector<const platform::AudioClientInfo*> out;
    if (!platform::validDesktopId(id)) return out;
    for (const auto& c : graph_.clients)
        if (appOf(c) == id) out.push_back(&c);
    return out;
}

std::vector<std::uint32_t> AppMatcher3::streamNodes(std::string_view id, std::string_view mediaClass) {
    std::vector<std::uint32_t> out;
    for (const auto& n : graph_.nodes) {
        if (n.mediaClass != mediaClass) continue;
        const auto* c = graph_.client(n.client);
        if (!c) continue;
        // With no id, programs without a desktop entry are included too, as only foreign() is
        // asked.
        if (id.empty() ? foreign(*c) : appOf(*c) == id) out.push_back(n.id);
    }
    return out;
}

std::vector<AppEntry3> AppMatcher3::apps(bool playing, std::string_view locale) {
    // Keyed by id, so an application with several clients gets one row.
    std::map<std::string, std::string> found;
    for (const auto& c : graph_.clients) {
        std::string id = appOf(c);
        if (id.empty()) continue;
        if (playing) {
            bool sounding = std::any_of(graph_.nodes.begin(), graph_.nodes.end(), [&](const auto& n) {
                return n.client == c.id && n.mediaClass == "Stream/Output/Audio" &&
                       n.state == platform::NodeState::running;
            });
            // Judged per client and before the duplicate test, so a silent first client does not
            // hide a second one that is playing.
            if (!sounding) continue;
        }
        if (found.contains(id)) continue;
        auto e = entries_.entry(id);
        found[id] = e ? e->displayName(locale) : id;
    }
    std::vector<AppEntry3> out;
    for (auto& [id, name] : found) out.push_back({id, name});
    sortApps(out);
    return out;
}

void sortApps(std::vector<AppEntry3>& apps) {
    // The C locale compares code points and knows no numeric mode; the Finder's order needs a language.
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(), [&](const AppEntry3& a, const AppEntry3& b) {
        int c = collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name));
        // Numeric mode puts "App 2" before "App 10". Names that compare equal, such as "app" and
        // "App", are ordered by id so that the list does not change between reads.
        return c != 0 ? c < 0 : a.id < b.id;
    });
}

std::string processLocale() {
    // LC_ALL overrides the other two. A variable set to an empty string is passed over as if it
    // were unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return {};
}

}  // namespace quillmar::appaudio
