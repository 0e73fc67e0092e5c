/*
 * Holds the result of the last folder scan for the plug-in panel and turns the user's actions into
 * library calls. Installing, switching, removing and reloading share one runner, which performs
 * the action, scans again, announces the list and then sets or clears the problem text. Indexes
 * coming from QML refer to the list held at that moment and are checked on each use. Changing the
 * folder only announces the change; the list stays as it was until the next reload or action.
 */
#include "ideas/PluginPanel3Model.h"

#include <QUrl>

#include "core/FailureText.h"
#include "core/Json.h"
#include "core/Lang.h"

namespace quillmar::ideas {

namespace {

using Operation = ArrangementPlugin3::Step::Operation;

// These names go into the plug-in JSON and must stay untranslated; the labels below are for
// display only.
const char* operationName(Operation op) {
    switch (op) {
        case Operation::velocity: return "velocity";
        case Operation::transpose: return "transpose";
        case Operation::gate: return "gate";
        case Operation::delay: return "delay";
    }
    return "velocity";
}

const char* operationLabel(Operation op, bool english) {
    switch (op) {
        case Operation::velocity: return english ? "Velocity" : "力度";
        case Operation::transpose: return english ? "Transpose" : "移调";
        case Operation::gate: return english ? "Length %" : "时值 %";
        case Operation::delay: return english ? "Delay ms" : "延迟 ms";
    }
    return "";
}

QVariantMap entryMap(const PluginLibrary3::Entry& entry) {
    const auto& p = entry.plugin;
    return {{"id", QString::fromStdString(p.id())},
            {"name", QString::fromStdString(p.name())},
            {"version", QVariant::fromValue<qlonglong>(p.version())},
            {"title", QString::fromStdString(p.name() + " · v" + std::to_string(p.version()))},
            {"enabled", entry.enabled}};
}

// The language is read when the error occurs, so a stored message keeps its language if the
// interface switches later.
std::string messageOf(const std::exception& error) { return describeFailure(error, Lang::english()); }

}  // namespace

PluginPanel3Model::PluginPanel3Model(QObject* parent) : QObject(parent), library_(PluginLibrary3::local()) {}

// Takes over the whole library, its `beforeMove` hook included, and counts as custom even if the
// folder is the user's own, so `library()` then returns its path.
void PluginPanel3Model::setFolder(PluginLibrary3 library) {
    library_ = std::move(library);
    custom_ = true;
    emit libraryChanged();
}

QString PluginPanel3Model::library() const {
    return custom_ ? QString::fromStdString(library_.directory.string()) : QString();
}

void PluginPanel3Model::setLibrary(const QString& directory) {
    // Compared with what `library()` reports, so an empty text changes nothing while the user's
    // own folder is in use. Below, only the directory is replaced and the hook stays.
    if (directory == library()) return;
    custom_ = !directory.isEmpty();
    library_.directory = custom_ ? std::filesystem::path(directory.toStdString()) : PluginLibrary3::local().directory;
    emit libraryChanged();
}

template <class Action>
void PluginPanel3Model::run(Action action) {
    // The first error is the one shown. If the action throws, the list is still scanned again; if
    // that scan fails too, the list becomes empty and its own message is dropped. Success leaves
    // this unset, which clears an earlier problem.
    std::optional<std::string> first;
    try {
        action();
        inventory_ = library_.discover();
    } catch (const std::exception& error) {
        first = messageOf(error);
        try {
            inventory_ = library_.discover();
        } catch (const std::exception&) {
            inventory_ = {};
        }
    }
    emit inventoryChanged();
    setProblem(first.value_or(std::string()));
}

void PluginPanel3Model::reload() {
    run([] {});
}

void PluginPanel3Model::install(const QString& file) {
    const QUrl url(file);
    const QString local = url.isLocalFile() ? url.toLocalFile() : file;
    // Reading happens inside the action so that an unreadable file also ends up in `problem`.
    run([&] { library_.install(ArrangementPlugin3::read(local.toStdString())); });
}

void PluginPanel3Model::setEnabled(int index, bool enabled) {
    const auto* e = entry(index);
    if (!e || e->enabled == enabled) return;
    // `e` points into the list that `run` replaces, so the action works on a copy.
    const auto chosen = *e;
    run([&] { library_.toggle(chosen); });
}

void PluginPanel3Model::askRemove(int index) {
    const auto* e = entry(index);
    if (!e) return;
    // The entry is kept instead of its index: a scan between question and answer may shift the
    // list, and the answer must still concern the same plug-in.
    remove_ = *e;
    emit removeChanged();
}

void PluginPanel3Model::confirmRemove() {
    if (!remove_) return;
    const auto chosen = *remove_;
    // The question is closed before the removal runs, so it does not stay open when the removal
    // fails; the failure shows in `problem`.
    remove_.reset();
    emit removeChanged();
    run([&] { library_.remove(chosen); });
}

void PluginPanel3Model::dismissRemove() {
    if (!remove_) return;
    remove_.reset();
    emit removeChanged();
}

QString PluginPanel3Model::pluginJson(int index) const {
    const auto* e = entry(index);
    return e ? QString::fromStdString(json(e->plugin)) : QString();
}

QString PluginPanel3Model::exampleJson() {
    try {
        return QString::fromStdString(json(example()));
    } catch (const std::exception& error) {
        // No scan is involved here: a failure sets the problem directly, and a success leaves an
        // earlier one standing.
        setProblem(messageOf(error));
        return {};
    }
}

QString PluginPanel3Model::stepsText(int index, bool english) const {
    const auto* e = entry(index);
    return e ? QString::fromStdString(steps(e->plugin, english)) : QString();
}

std::string PluginPanel3Model::json(const ArrangementPlugin3& plugin) {
    auto steps = json::Value::array(plugin.steps().size());
    for (const auto& s : plugin.steps()) {
        auto step = json::Value::object(4);
        step.set("op", operationName(s.op));
        step.set("value", s.value);
        step.set("every", s.every);
        // Written as stored, counting from 0; the display text in `steps` shows one more.
        step.set("offset", s.offset);
        steps.push(std::move(step));
    }
    auto out = json::Value::object(5);
    out.set("api", plugin.api());
    out.set("id", plugin.id());
    out.set("name", plugin.name());
    out.set("version", plugin.version());
    out.set("steps", std::move(steps));
    return json::write(out);
}

std::string PluginPanel3Model::steps(const ArrangementPlugin3& plugin, bool english) {
    std::string out;
    for (const auto& s : plugin.steps()) {
        if (!out.empty()) out += "     ";
        // Offset 0 with every 2 shows as "1/2", and offset 1 with every 4 as "2/4".
        out += std::string(operationLabel(s.op, english)) + " " + std::to_string(s.value) + " · " +
               std::to_string(s.offset + 1) + "/" + std::to_string(s.every);
    }
    return out;
}

QVariantList PluginPanel3Model::entries() const {
    QVariantList out;
    for (const auto& e : inventory_.entries) out << entryMap(e);
    return out;
}

QStringList PluginPanel3Model::rejected() const {
    QStringList out;
    for (const auto& name : inventory_.rejected) out << QString::fromStdString(name);
    return out;
}

void PluginPanel3Model::setImporting(bool importing) {
    if (importing == importing_) return;
    importing_ = importing;
    emit importingChanged();
}

QVariantMap PluginPanel3Model::removing() const { return remove_ ? entryMap(*remove_) : QVariantMap(); }

void PluginPanel3Model::setProblem(std::string problem) {
    if (problem == problem_) return;
    problem_ = std::move(problem);
    emit problemChanged();
}

// Null for a negative index or one past the list, so callers must test it. The pointer holds only
// until the inventory is next replaced.
const PluginLibrary3::Entry* PluginPanel3Model::entry(int index) const {
    if (index < 0 || index >= static_cast<int>(inventory_.entries.size())) return nullptr;
    return &inventory_.entries[static_cast<std::size_t>(index)];
}

}  // namespace quillmar::ideas
