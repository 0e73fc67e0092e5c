/*
 * Backs the virtual send panel: it lists buses and applications from the session, keeps the two
 * chosen ids, and asks the session to start routing with them. The lists are built on each read,
 * and one signal, changed, covers the session, the language and both choices. The ids are kept as
 * given, even when they match no entry, so start() and feedLine() check the bus id when they use
 * it.
 */
#include "companion/SendPanelView3.h"

#include <string>

#include "audiokit/AudioTexts3.h"
#include "core/Uuid.h"
#include "desk/Desk3.h"
#include "frame/StudioLanguage.h"
#include "routing/LoopSession3.h"

namespace quillmar::companion {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
bool english() { return frame::StudioLanguage::shared().english(); }

}  // namespace

SendPanelView3::SendPanelView3(QObject* parent) : QObject(parent) {
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &SendPanelView3::changed);
}

QObject* SendPanelView3::sessionObject() const { return session_.data(); }

// A single connection is enough to hold, as the session is the only watched object that can be
// replaced; it is cut before the new one is made.
void SendPanelView3::setSession(QObject* object) {
    auto* session = qobject_cast<routing::LoopSession3*>(object);
    if (session == session_) return;
    QObject::disconnect(watching_);
    session_ = session;
    if (session_) watching_ = connect(session_, &routing::LoopSession3::changed, this, &SendPanelView3::changed);
    emit changed();
}

void SendPanelView3::setDestination(const QString& id) {
    if (id == destination_) return;
    destination_ = id;
    emit changed();
}

void SendPanelView3::setReceiver(const QString& id) {
    if (id == receiver_) return;
    receiver_ = id;
    emit changed();
}

bool SendPanelView3::busInstalled() const { return session_ && session_->busInstalled(); }

QVariantList SendPanelView3::buses() const {
    QVariantList list;
    if (!session_) return list;
    const bool en = english();
    for (const auto& bus : session_->edits().patch.graph.buses)
        list.append(QVariantMap{{"id", q(bus.id.text())}, {"name", q(audiokit::displayName(bus, en))}});
    return list;
}

QVariantList SendPanelView3::apps() const {
    QVariantList list;
    if (!session_) return list;
    for (const auto& app : session_->apps()) list.append(QVariantMap{{"id", q(app.id)}, {"name", q(app.name)}});
    return list;
}

// Joins the labels of the sources cabled to the chosen bus, in cable order. A bus Main fed by Mic
// and Music reads "Main ← Mic, Music"; with no cables, only the name and the arrow remain.
QString SendPanelView3::feedLine() const {
    if (!session_ || destination_.isEmpty()) return {};
    const auto& graph = session_->edits().patch.graph;
    const std::string wanted = destination_.toStdString();
    for (const auto& bus : graph.buses) {
        if (bus.id.text() != wanted) continue;
        std::string line = audiokit::displayName(bus, english()) + " ← ";
        bool first = true;
        for (const auto& cable : graph.cables) {
            if (cable.bus != bus.id) continue;
            if (!first) line += ", ";
            line += session_->label(cable.source);
            first = false;
        }
        return q(line);
    }
    return {};
}

bool SendPanelView3::canStart() const { return session_ && !receiver_.isEmpty() && !destination_.isEmpty(); }

bool SendPanelView3::start(QObject* desk) {
    if (!canStart()) return false;
    // canStart() only tests that both ids are non-empty, so parsing can still fail. True therefore
    // means the request was handed to the session, not that routing is running.
    const auto bus = Uuid::parse(destination_.toStdString());
    if (!bus) return false;
    // The session checks the share and reports a refusal in its own message.
    session_->start(qobject_cast<desk::Desk3*>(desk), routing::LoopPublish3{*bus, receiver_.toStdString()});
    return true;
}

// Climbs the visual parents and looks at each item's QObject owner, because a popup is not itself
// an item in that chain. The nearest popup closes and outer ones stay open. The class is matched
// by name and closed through the meta-object, so its C++ type is not needed here.
void SendPanelView3::dismiss(QQuickItem* item) {
    for (auto* at = item; at; at = at->parentItem()) {
        if (auto* owner = at->parent(); owner && owner->inherits("QQuickPopup")) {
            QMetaObject::invokeMethod(owner, "close");
            return;
        }
    }
}

void SendPanelView3::refresh() {
    if (!session_) return;
    session_->refresh();
    session_->listApps();
}

}  // namespace quillmar::companion
