#include "companion/QuickMenuView3.h"

#include <string>

#include "appaudio/PlaybackDesk3.h"
#include "audiokit/AudioTexts3.h"
#include "companion/AudioQuickMenuModel3.h"
#include "frame/StudioLanguage.h"
#include "routing/LoopSession3.h"

namespace quillmar::companion {

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
bool english() { return frame::StudioLanguage::shared().english(); }

}  // namespace

QuickMenuView3::QuickMenuView3(QObject* parent) : QObject(parent) {
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &QuickMenuView3::update);
}

QObject* QuickMenuView3::sessionObject() const { return session_.data(); }

void QuickMenuView3::setSession(QObject* object) {
    auto* session = qobject_cast<routing::LoopSession3*>(object);
    if (session == session_) return;
    for (auto& c : watching_) QObject::disconnect(c);
    watching_.clear();
    session_ = session;
    if (session_) {
        auto& desk = session_->playback();
        watching_ = {connect(session_, &routing::LoopSession3::changed, this, &QuickMenuView3::update),
                     connect(&desk, &appaudio::PlaybackDesk3::changed, this, &QuickMenuView3::update),
                     connect(&desk, &appaudio::PlaybackDesk3::statesChanged, this, &QuickMenuView3::update)};
    }
    update();
}

void QuickMenuView3::update() {
    QStringList routes;
    QStringList buses;
    if (session_) {
        for (const auto& r : quickMenu::routes(session_->playback())) routes << q(r.id);
        for (const auto& b : session_->edits().patch.graph.buses) buses << q(b.id.text());
    }
    ++revision_;
    if (routes != routes_) {
        routes_ = routes;
        emit routesChanged();
    }
    if (buses != buses_) {
        buses_ = buses;
        emit busesChanged();
    }
    emit changed();
}

bool QuickMenuView3::holdsTakes() const { return session_ && !session_->takes().empty(); }

bool QuickMenuView3::busy() const { return session_ && session_->busy(); }

QString QuickMenuView3::detail() const {
    if (!session_) return {};
    auto& desk = session_->playback();
    audiokit::AudioSummaryFacts3 facts;
    facts.pane = session_->pane() == routing::LoopSession3::Pane::playback ? audiokit::AudioSummaryFacts3::Pane::playback
                                                                            : audiokit::AudioSummaryFacts3::Pane::canvas;
    facts.idle = session_->phase() == routing::LoopSession3::Phase::idle;
    facts.hasTakes = holdsTakes();
    facts.apps = desk.apps().size();
    facts.states = desk.states().size();
    facts.scanning = desk.scanning();
    facts.patch = &session_->edits().patch;
    const bool en = english();
    return q(quickMenu::headerDetail(busy(), audiokit::audioSummary(facts, en), en));
}

bool QuickMenuView3::readyToEdit() const { return session_ && session_->readyToEdit(); }

QStringList QuickMenuView3::presets() const {
    QStringList list;
    if (session_)
        for (const auto& name : session_->presetNames()) list << q(name);
    return list;
}

double QuickMenuView3::routesHeight() const {
    return session_ ? quickMenu::routesHeight(session_->playback().states().size()) : 0;
}

int QuickMenuView3::capturedHeight() const {
    return session_ ? quickMenu::capturedHeight(session_->edits().patch.graph) : 0;
}

bool QuickMenuView3::busEnabled() const {
    return session_ && quickMenu::busEnabled(session_->ownsWorkspace(), session_->closing(), session_->phase(),
                                             session_->readyToEdit());
}

QVariantList QuickMenuView3::links() const {
    QVariantList list;
    const bool en = english();
    for (const auto& link : quickMenu::links(holdsTakes()))
        list.append(QVariantMap{{"title", q(link.title.in(en))}, {"symbol", q(link.symbol)}, {"pane", int(link.pane)}});
    return list;
}

QString QuickMenuView3::warning() const { return session_ ? q(session_->message()) : QString(); }

QVariantMap QuickMenuView3::route(const QString& id) const {
    if (!session_) return {};
    for (const auto& r : quickMenu::routes(session_->playback()))
        if (q(r.id) == id) return {{"id", id}, {"name", q(r.name)}};
    return {};
}

QVariantMap QuickMenuView3::bus(const QString& id) const {
    if (!session_) return {};
    const bool en = english();
    for (const auto& b : session_->edits().patch.graph.buses) {
        if (q(b.id.text()) != id) continue;
        const auto name = audiokit::displayName(b, en);
        return {{"id", id},
                {"name", q(name)},
                {"gainDB", b.gainDB},
                {"readout", q(quickMenu::busReadout(b.gainDB))},
                {"muted", b.muted},
                {"muteTitle", q(quickMenu::muteTitle(name, b.muted, en))}};
    }
    return {};
}

void QuickMenuView3::setBusGain(const QString& id, double gainDB) {
    const auto bus = Uuid::parse(id.toStdString());
    if (!session_ || !bus || !busEnabled()) return;
    session_->edit([&](routing::LoopPatch3& patch) { patch = quickMenu::withBusGain(patch, *bus, gainDB); });
}

void QuickMenuView3::toggleBusMute(const QString& id) {
    const auto bus = Uuid::parse(id.toStdString());
    if (!session_ || !bus || !busEnabled()) return;
    session_->edit([&](routing::LoopPatch3& patch) { patch = quickMenu::withBusMuteFlipped(patch, *bus); });
}

// The condition is tested when the drag begins; every end closes the group.
void QuickMenuView3::busDrag(bool start) {
    if (!session_) return;
    if (start) {
        if (!busEnabled()) return;
        dragging_ = true;
        session_->drag(true);
        return;
    }
    if (dragging_) session_->drag(false);
    dragging_ = false;
}

void QuickMenuView3::restore(const QString& id) {
    if (session_) session_->playback().stop(id);
}

void QuickMenuView3::stopAll() {
    if (!session_) return;
    QPointer<routing::LoopSession3> session = session_;
    quickMenu::stopEverything(session_->playback(), [session] {
        if (session) session->stop(std::string());
    });
}

void QuickMenuView3::loadPreset(const QString& name) {
    if (session_ && readyToEdit()) session_->loadPreset(name);
}

void QuickMenuView3::showPane(int pane) {
    if (session_) session_->setPane(static_cast<routing::LoopSession3::Pane>(pane));
}

void QuickMenuView3::shown() {
    if (dragging_ && session_) session_->drag(false);
    dragging_ = false;
}

}  // namespace quillmar::companion
