/*
 * Carries an input-channel selection from a session to QML and back. The session and the port may
 * arrive in either order; the one that completes the pair lets start() choose a bus and copy the
 * session's map into the draft. After that, toggle() and stereo() change only the draft, and
 * apply() hands it to the session. canApply() compares the draft with the session's present map,
 * so edits made elsewhere can change its answer too.
 */
#include "audiokit/AudioInputsModel3.h"

#include <QStringList>

#include <exception>

#include "audiokit/AudioTexts3.h"
#include "core/Failure.h"
#include "frame/StudioLanguage.h"
#include "routing/LoopSession3.h"

namespace quillmar::audiokit {

AudioInputsModel3::AudioInputsModel3(QObject* parent) : QObject(parent) {
    // busList() builds its names in the current language, so a language switch must make QML read
    // the list again.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this,
            &AudioInputsModel3::busesChanged);
}

QObject* AudioInputsModel3::session() const { return session_.data(); }

void AudioInputsModel3::setSession(QObject* session) {
    // An object of another type casts to null and is treated as no session.
    auto* next = qobject_cast<routing::LoopSession3*>(session);
    if (next == session_) return;
    // Without this, a replaced session that is still alive would go on triggering updates here.
    for (const auto& c : watching_) disconnect(c);
    watching_.clear();
    session_ = next;
    if (next) {
        // The footer re-reads the session's map and gate on every change.
        watching_ << connect(next, &routing::LoopSession3::editsChanged, this, [this] {
            emit busesChanged();
            bump();
        });
        watching_ << connect(next, &routing::LoopSession3::readyToEditChanged, this, &AudioInputsModel3::bump);
    }
    emit sessionChanged();
    emit busesChanged();
    start();
}

void AudioInputsModel3::setPort(const devices::AudioPort3& port) {
    port_ = port;
    hasPort_ = true;
    emit portChanged();
    // start() returns early when there is no session yet or the draft has already begun, so the
    // bump below is needed for the rows to see the new port in those cases too.
    start();
    bump();
}

QVariantMap AudioInputsModel3::portMap() const {
    QStringList labels;
    for (const auto& l : port_.labels) labels << QString::fromStdString(l);
    return {{"id", QString::fromStdString(port_.id)},
            {"name", QString::fromStdString(port_.name)},
            {"channels", port_.channels},
            {"labels", labels}};
}

void AudioInputsModel3::setPortMap(const QVariantMap& map) {
    devices::AudioPort3 port;
    port.id = map.value("id").toString().toStdString();
    port.name = map.value("name").toString().toStdString();
    // A missing or unreadable count converts to 0, and a negative one is raised to 0.
    port.channels = std::max(0, map.value("channels").toInt());
    for (const auto& l : map.value("labels").toStringList()) port.labels.push_back(l.toStdString());
    setPort(port);
}

void AudioInputsModel3::setStartBus(const QString& bus) {
    if (bus == startBus_) return;
    startBus_ = bus;
    emit startBusChanged();
    // A starting bus given after the session and the port still starts the sheet there.
    if (started_ && !moved_) {
        const auto id = Uuid::parse(bus.toStdString());
        if (id && id != bus_) {
            bus_ = id;
            bump();
        }
    }
}

// The body runs once: started_ is not reset, so a later session or port leaves the bus and the
// draft as they are.
void AudioInputsModel3::start() {
    if (!session_ || !hasPort_ || started_) return;
    started_ = true;
    bus_ = Uuid::parse(startBus_.toStdString());
    const auto& buses = session_->edits().patch.graph.buses;
    // Starting text that is empty or does not parse falls back to the first bus. With no buses
    // bus_ stays empty, and toggle() and stereo() then do nothing.
    if (!bus_ && !buses.empty()) bus_ = buses.front().id;
    draft_.map = session_->inputMap(port_.id);
    bump();
}

// Call this after each change to state that QML reads through changed(). The number moves before
// the signal, so bindings that run during it see the new revision.
void AudioInputsModel3::bump() {
    ++revision_;
    emit changed();
}

QString AudioInputsModel3::busText() const { return bus_ ? QString::fromStdString(bus_->text()) : QString(); }

void AudioInputsModel3::setBus(const QString& bus) {
    const auto id = Uuid::parse(bus.toStdString());
    if (!id || id == bus_) return;
    bus_ = id;
    moved_ = true;
    bump();
}

QVariantList AudioInputsModel3::busList() const {
    QVariantList out;
    if (!session_) return out;
    const bool english = frame::StudioLanguage::shared().english();
    for (const auto& b : session_->edits().patch.graph.buses)
        out << QVariantMap{{"id", QString::fromStdString(b.id.text())},
                           {"name", QString::fromStdString(displayName(b, english))}};
    return out;
}

int AudioInputsModel3::count() const { return bus_ ? int(draft_.count(*bus_)) : 0; }

bool AudioInputsModel3::canApply() const {
    if (!session_ || !session_->readyToEdit()) return false;
    return !draft_.same(session_->inputMap(port_.id));
}

bool AudioInputsModel3::on(int ch) const { return bus_ && draft_.value(*bus_, ch).has_value(); }

QString AudioInputsModel3::side(int ch) const {
    const auto v = bus_ ? draft_.value(*bus_, ch) : std::nullopt;
    // An empty optional equals neither number, so an unselected channel gives "" just as one
    // panned to 0.5 does.
    if (v == -1.0) return QStringLiteral("L");
    if (v == 1.0) return QStringLiteral("R");
    return {};
}

bool AudioInputsModel3::paired(int first) const { return bus_ && draft_.paired(*bus_, first); }

QString AudioInputsModel3::label(int ch) const {
    if (ch < 0 || std::size_t(ch) >= port_.labels.size()) return {};
    return QString::fromStdString(port_.labels[std::size_t(ch)]);
}

void AudioInputsModel3::toggle(int ch) {
    if (!bus_ || ch < 0 || ch >= channels()) return;
    draft_.set(*bus_, ch, !on(ch));
    bump();
}

void AudioInputsModel3::stereo(int first) {
    // Both channels must be within those offered. With 5 channels, first = 4 has no partner (4 + 1
    // >= 5) and nothing changes.
    if (!bus_ || first < 0 || first + 1 >= channels()) return;
    draft_.stereo(*bus_, first);
    bump();
}

bool AudioInputsModel3::apply() {
    if (!session_) return false;
    // Exceptions stop here and become a false result with text, since the caller may be QML, which
    // cannot catch them. Both outcomes bump, so canApply and error are read again.
    try {
        session_->configureInputs(port_.id, draft_.trimmed());
        bump();
        return true;
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
    } catch (...) {
        error_ = QString::fromStdString(routing::unavailableInterfaceText());
    }
    bump();
    return false;
}

}  // namespace quillmar::audiokit
