/*
 * Turns a routing session's published inputs, apps and buses into QML lists for the source picker,
 * and hands picked sources back to the session with one target bus. Nothing is cached: the getters
 * compute their answer on each read, and the shared changed signal tells QML to read them again.
 * It fires on a new session, on the session's edits, inputs or apps signals, on a new query or
 * destination, and on a language switch. The bus shown and the bus added to come from the same
 * lookup, so they agree.
 */
#include "audiokit/AudioSourcesModel3.h"

#include <QStringList>

#include "audiokit/AudioTexts3.h"
#include "core/Text.h"
#include "frame/StudioLanguage.h"
#include "routing/LoopSession3.h"

namespace quillmar::audiokit {

using routing::LoopSession3;
using routing::LoopSource3;

QVariantMap interfaceEntry(const devices::AudioPort3& port) {
    QStringList labels;
    for (const auto& l : port.labels) labels << QString::fromStdString(l);
    return {{"id", QString::fromStdString(port.id)},
            {"name", QString::fromStdString(port.name)},
            {"description", QString::fromStdString(port.description())},
            {"channels", port.channels},
            {"labels", labels},
            {"enabled", port.channels > 0}};
}

AudioSourcesModel3::AudioSourcesModel3(QObject* parent) : QObject(parent) {
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &AudioSourcesModel3::changed);
}

QObject* AudioSourcesModel3::session() const { return session_.data(); }

void AudioSourcesModel3::setSession(QObject* session) {
    auto* next = qobject_cast<LoopSession3*>(session);
    // An object of another type casts to null here, so passing one clears the session.
    if (next == session_) return;
    // The old session may live on, so its connections are cut by handle; otherwise its signals
    // would keep firing changed here.
    for (const auto& c : watching_) disconnect(c);
    watching_.clear();
    session_ = next;
    if (next)
        for (auto signal : {&LoopSession3::editsChanged, &LoopSession3::inputsChanged, &LoopSession3::appsChanged})
            watching_ << connect(next, signal, this, &AudioSourcesModel3::changed);
    emit sessionChanged();
    emit changed();
}

void AudioSourcesModel3::setDestination(const QString& id) {
    if (id == destination_) return;
    destination_ = id;
    emit changed();
}

void AudioSourcesModel3::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    emit changed();
}

// The destination is parsed on each call and never rewritten. With its id set to the second of two
// buses the second is returned; once that bus leaves the graph the first takes over, and the
// second is used again if it comes back.
std::optional<Uuid> AudioSourcesModel3::bus() const {
    if (!session_) return std::nullopt;
    const auto& buses = session_->edits().patch.graph.buses;
    if (const auto wanted = Uuid::parse(destination_.toStdString()))
        for (const auto& b : buses)
            if (b.id == *wanted) return b.id;
    if (buses.empty()) return std::nullopt;
    return buses.front().id;
}

QString AudioSourcesModel3::busText() const {
    const auto id = bus();
    return id ? QString::fromStdString(id->text()) : QString();
}

QVariantList AudioSourcesModel3::busList() const {
    QVariantList out;
    if (!session_) return out;
    const bool english = frame::StudioLanguage::shared().english();
    for (const auto& b : session_->edits().patch.graph.buses)
        out << QVariantMap{{"id", QString::fromStdString(b.id.text())},
                           {"name", QString::fromStdString(displayName(b, english))}};
    return out;
}

bool AudioSourcesModel3::matches(const QString& text) const {
    return text::contains(text.toStdString(), query_.toStdString());
}

QVariantList AudioSourcesModel3::interfaceList() const {
    QVariantList out;
    if (!session_) return out;
    const std::string query = query_.toStdString();
    // Only the port's name is searched; a query that fits just the description or a channel label
    // does not list the port.
    for (const auto& port : session_->inputs())
        if (text::contains(port.name, query)) out << interfaceEntry(port);
    return out;
}

bool AudioSourcesModel3::systemShown() const {
    // The title tested is the one in the current language, so the same query can show the row in
    // one language and hide it in the other.
    return matches(frame::StudioLanguage::shared().english() ? QStringLiteral("System audio") : QStringLiteral("系统声音"));
}

bool AudioSourcesModel3::systemEnabled() const { return session_ && session_->edits().patch.apps().empty(); }

bool AudioSourcesModel3::wholeSystem() const { return session_ && session_->edits().patch.wholeSystem(); }

QVariantList AudioSourcesModel3::appList() const {
    QVariantList out;
    if (!session_) return out;
    const std::string query = query_.toStdString();
    for (const auto& app : session_->apps())
        if (text::contains(app.name, query))
            out << QVariantMap{{"id", QString::fromStdString(app.id)}, {"name", QString::fromStdString(app.name)}};
    return out;
}

// With a session but no bus nothing is added, yet the selection is still dropped. Without a
// session neither happens.
void AudioSourcesModel3::add(const std::vector<LoopSource3>& sources) {
    if (!session_) return;
    if (const auto target = bus()) session_->add(sources, *target);
    session_->deselect();
}

// Both sides, 0 and 1, go to the session in one call, so the bus is looked up once for the pair.
void AudioSourcesModel3::addSystem() { add({LoopSource3::system(0), LoopSource3::system(1)}); }

void AudioSourcesModel3::addApp(const QString& id) {
    const auto app = id.toStdString();
    add({LoopSource3::application(app, 0), LoopSource3::application(app, 1)});
}

}  // namespace quillmar::audiokit
