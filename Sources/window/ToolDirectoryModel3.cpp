/*
 * Turns the desk's state, the query and the advanced switch into plain variant lists and maps that
 * a view can bind to. No derived value is cached: `sections`, `menu`, `tipText` and the rest are
 * computed on each call, and the desk, language, text size and tips setting feed the one `changed`
 * signal that tells bindings to read again. The routing policy supplies the refusal text of each
 * directory cell. Menu entries carry their request as text, which `choose` handles itself when it
 * names a WAV tail and otherwise hands back to the caller.
 */
#include "window/ToolDirectoryModel3.h"

#include <QVariantMap>

#include "core/Lang.h"
#include "frame/PreferenceHistory3.h"
#include "frame/StudioLanguage.h"
#include "frame/TextSize3.h"
#include "platform/defaults/Defaults.h"
#include "tools/StudioTool3.h"
#include "window/OptionLists3.h"
#include "window/Routing3.h"
#include "window/WAVTailPicker3.h"

namespace quillmar::window {

namespace {

constexpr std::string_view tipsKey = "studio.showTips";

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Declared ahead because `entry` and `entries` call each other: a submenu's entries may hold
// further submenus, to whatever depth the options nest.
QVariantList entries(const std::vector<Option3>& options);

QVariantMap submenu(const QString& title, QVariantList entries, bool enabled = true) {
    return {{"title", title}, {"menu", true}, {"entries", entries}, {"enabled", enabled}, {"separator", false}};
}

// An option without a request is a separator unless it is a heading. A heading stays a visible row
// but is never enabled, whatever its own flag says.
QVariantMap entry(const Option3& o) {
    if (o.submenu) return submenu(QString::fromStdString(o.title), entries(o.entries), o.enabled);
    return {{"title", QString::fromStdString(o.title)},
            {"request", QString::fromStdString(o.request)},
            {"enabled", o.enabled && !o.heading},
            {"destructive", o.destructive},
            {"symbol", QString::fromStdString(o.symbol)},
            {"separator", o.request.empty() && !o.heading}};
}

QVariantList entries(const std::vector<Option3>& options) {
    QVariantList out;
    for (const Option3& o : options) out << entry(o);
    return out;
}

}  // namespace

QVariantList menuEntries3(const std::vector<Option3>& options) { return entries(options); }

ToolDirectoryModel3::ToolDirectoryModel3(QObject* parent) : QObject(parent) {
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &ToolDirectoryModel3::changed);
    connect(&frame::TextSize3::shared(), &frame::TextSize3::changed, this, &ToolDirectoryModel3::changed);
    // The settings signal carries the key that was written, so other settings do not cause a
    // recompute here.
    connect(&frame::SettingChanges3::shared(), &frame::SettingChanges3::changed, this, [this](const QString& key) {
        if (key == q(tipsKey)) emit changed();
    });
}

void ToolDirectoryModel3::setDeskObject(QObject* desk) {
    // Null, or an object of another type, casts to null and so detaches the model from its desk.
    auto* d = qobject_cast<desk::Desk3*>(desk);
    if (d == desk_) return;
    desk_ = d;
    watch();
    emit changed();
}

// The old connections go first, so a replaced desk can no longer trigger `changed`. Without a desk
// the list stays empty.
void ToolDirectoryModel3::watch() {
    for (const auto& c : watch_) disconnect(c);
    watch_.clear();
    if (!desk_) return;
    // The braced list needs one common type, so a signal added here must be a `Desk3` signal with
    // the same signature. `renderingChanged` belongs to another class and is connected on its own.
    for (auto signal : {&desk::Desk3::sessionChanged, &desk::Desk3::tabChanged, &desk::Desk3::playingChanged,
                        &desk::Desk3::rateChanged, &desk::Desk3::bitsChanged, &desk::Desk3::sheetChanged})
        watch_ << connect(desk_, signal, this, &ToolDirectoryModel3::changed);
    watch_ << connect(&desk_->presentation(), &desk::DeskPresentation3::renderingChanged, this,
                      &ToolDirectoryModel3::changed);
}

void ToolDirectoryModel3::setHasTake(bool on) {
    if (on == hasTake_) return;
    hasTake_ = on;
    emit changed();
}

void ToolDirectoryModel3::setStageReady(bool on) {
    if (on == stageReady_) return;
    stageReady_ = on;
    emit changed();
}

void ToolDirectoryModel3::setQuery(const QString& query) {
    if (query == query_) return;
    // Taken before the query is overwritten, to tell a real change from added spaces. Going from
    // "note" to "note " announces the new query but keeps the list identity, so the list does not
    // jump to its top.
    const QString before = trimmed();
    query_ = query;
    emit queryChanged();
    if (trimmed() != before) {
        ++identity_;
        emit listReset();
    }
    emit changed();
}

void ToolDirectoryModel3::setAdvanced(bool on) {
    if (on == advanced_) return;
    advanced_ = on;
    // Raised before `listReset`, so that a handler of that signal already reads the new identity.
    ++identity_;
    emit advancedChanged();
    emit listReset();
    emit changed();
}

// A missing value, or one stored as another type, counts as true: tips show until they are
// switched off.
bool ToolDirectoryModel3::showTips() const {
    const auto v = platform::defaults().object(tipsKey);
    return v && std::holds_alternative<bool>(*v) ? std::get<bool>(*v) : true;
}

void ToolDirectoryModel3::setShowTips(bool on) {
    // Compared with the effective value, so setting true while nothing is stored writes nothing.
    if (on == showTips()) return;
    try {
        platform::defaults().set(tipsKey, on);
    } catch (const std::exception&) {
        // When the write fails no change is announced, since the stored value is still the old
        // one.
        return;
    }
    // This model does not emit `changed` itself; the connection made in the constructor does so on
    // hearing the key, as it does when the setting is announced from elsewhere.
    emit frame::SettingChanges3::shared().changed(q(tipsKey));
}

tools::StudioRouting3 ToolDirectoryModel3::policy() const {
    if (!desk_) return {};
    return routing(*desk_, tools::StudioRouting3::Surface::directory, hasTake_, stageReady_);
}

QVariantList ToolDirectoryModel3::sections() const {
    const tools::StudioRouting3 p = policy();
    const bool english = Lang::english();
    const std::string query = trimmed().toStdString();
    QVariantList out;
    for (tools::ToolGroup3 group : tools::allGroups) {
        QVariantList cells;
        for (tools::StudioTool3 tool : tools::matches(group, query, advanced_)) {
            const bool menu = tools::destination(tool).kind == tools::StudioDestination3::Kind::submenu;
            // A cell that opens a submenu sends no open request, so the policy is not asked and
            // its refusal stays empty.
            const auto refusal = menu ? std::nullopt : p.rejection(tools::StudioRequest3::open(tool));
            cells << QVariantMap{{"raw", q(tools::raw(tool))},
                                 {"title", q(tools::title(tool, english))},
                                 {"icon", q(tools::copy(tool).icon)},
                                 {"menu", menu},
                                 {"refusal", refusal ? QString::fromStdString(*refusal) : QString()}};
        }
        // Groups without a matching tool are left out entirely. `noMatch` relies on this, taking
        // an empty result to mean that no tool matched.
        if (cells.isEmpty()) continue;
        out << QVariantMap{{"group", q(tools::raw(group))},
                           {"title", QString::fromStdString(tools::title(group))},
                           {"cells", cells}};
    }
    return out;
}

bool ToolDirectoryModel3::tipShown() const { return showTips() && trimmed().isEmpty() && !advanced_; }

QString ToolDirectoryModel3::tipText() const {
    const int tab = desk_ ? desk_->tab() : 0;
    // The clamp keeps the index within the first eight editors: tab 9 would read entry 7, and -1
    // entry 0.
    const tools::StudioTool3 tool = tools::editors[static_cast<std::size_t>(std::clamp(tab, 0, 7))];
    return q(tools::title(tool, Lang::english())) + " · " + QString::fromStdString(tools::tip(tool));
}

// The query is tested first, so a blank one never counts as a failed search and the sections are
// not built for it.
bool ToolDirectoryModel3::noMatch() const { return !trimmed().isEmpty() && sections().isEmpty(); }

double ToolDirectoryModel3::minimumCell() const { return frame::TextSize3::shared().accessibility() ? 260 : 156; }

// The prefix is eight characters long, so "wavTail:3" leaves "3". Any text with the prefix returns
// true, even when no number follows, so that it is never passed on as a request.
bool ToolDirectoryModel3::choose(const QString& request) {
    if (!request.startsWith(QLatin1String("wavTail:"))) return false;
    bool ok = false;
    const int seconds = request.mid(8).toInt(&ok);
    // The export list keeps no history; a tail the project no longer allows changes nothing.
    if (ok && desk_) WAVTailPicker3::choose(*desk_, seconds, nullptr);
    return true;
}

void ToolDirectoryModel3::done() {
    if (desk_ && desk_->sheet()) desk_->setSheet(std::nullopt);
}

// Without a desk, or for a tool other than the three handled below, the list is empty.
QVariantList ToolDirectoryModel3::menu(const QString& tool) const {
    QVariantList out;
    if (!desk_) return out;
    const auto& parts = *desk_->session().current().score.parts;
    const int count = static_cast<int>(parts.size());
    const bool english = Lang::english();
    if (tool == QLatin1String("tracks")) {
        QVariantList add{entry(audioTrack3())};
        for (const Family3& f : trackFamilies3(english))
            add << submenu(QString::fromStdString(f.title), entries(f.instruments));
        // With 95 tracks one more may be added; from 96 on the submenu is still listed but
        // disabled.
        out << submenu(QString::fromStdString(tr2("新音轨", "New track")), add, count <= 95);
        out << entries(trackChanges3(count, desk_->index()));
    } else if (tool == QLatin1String("projects")) {
        using tools::ProjectAction3;
        for (ProjectAction3 a : {ProjectAction3::blank, ProjectAction3::rename, ProjectAction3::copyStage})
            out << entry({tools::title(a), "project:" + std::string(tools::raw(a))});
        out << submenu(QString::fromStdString(tr2("示范作品", "Demos")), entries(demos3()));
    } else if (tool == QLatin1String("export")) {
        const QVariantList all = entries(exportOptions3(desk_->rate(), desk_->bits()));
        // The WAV tail picker stands after the selected-track WAV; its choices write the desk's tail.
        const document::Opus& project = desk_->session().current().score;
        QVariantList tails;
        for (const Option3& o : wavTails3(project.duration(), english)) {
            QVariantMap e = entry({o.title, "wavTail:" + o.request, o.enabled});
            // Compared as text, so the option's request must be spelled exactly as
            // `std::to_string` writes the desk's tail, without padding or unit.
            e["checked"] = std::to_string(desk_->wavTail()) == o.request;
            tails << e;
        }
        for (qsizetype i = 0; i < all.size(); ++i) {
            out << all[i];
            // The place is found by position, after the third export option. Reordering
            // `exportOptions3` moves the picker, and with fewer than three options it would not
            // appear.
            if (i == 2) out << submenu(QString::fromStdString(tr2("WAV 尾音", "WAV tail")), tails);
        }
    }
    return out;
}

}  // namespace quillmar::window
