#include "scripts/RigSheetStage3.h"

#include <utility>

#include "desk/Desk3.h"
#include "devices/AudioPort3.h"
#include "platform/defaults/Defaults.h"

namespace quillmar::scripts {

RigSheetStage3::RigSheetStage3(QObject* parent) : RigSheetStage3({}, platform::defaults(), parent) {}

RigSheetStage3::RigSheetStage3(stage::StageEnvironment environment, platform::Defaults& preferences, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), preferences_(&preferences) {}

RigSheetStage3::~RigSheetStage3() {
    // Whatever the sheet was playing or recording ends before its stage goes.
    if (local_) local_->stop(true, false);
}

QObject* RigSheetStage3::deskObject() const { return desk_.data(); }

void RigSheetStage3::setDeskObject(QObject* desk) { setDesk(qobject_cast<desk::Desk3*>(desk)); }

void RigSheetStage3::setDesk(desk::Desk3* desk) {
    if (desk == desk_) return;
    QObject::disconnect(deviceConnection_);
    desk_ = desk;
    if (desk_) deviceConnection_ = connect(desk_, &desk::Desk3::deviceChanged, this, [this] { if (shown_) follow(); });
    emit deskChanged();
    if (shown_) follow();
}

stage::Studio& RigSheetStage3::local() {
    if (!local_) local_ = std::make_unique<stage::Studio>(false, std::nullopt, *preferences_, environment_);
    return *local_;
}

void RigSheetStage3::show() {
    shown_ = true;
    follow();
}

void RigSheetStage3::follow() {
    if (!desk_) return;
    const std::string id = desk_->device();
    // The engine itself ignores an id it already uses; the route runs on the engine's device queue, and an
    // output that is gone leaves the engine unprepared with the route's message.
    local().audio().chooseOutput(id, [id](platform::OutputStream& stream) { devices::AudioPort3::route(stream, id); });
}

QObject* FocusedTrack3::deskObject() const { return desk_.data(); }

void FocusedTrack3::setDeskObject(QObject* desk) {
    auto* typed = qobject_cast<desk::Desk3*>(desk);
    if (typed == desk_) return;
    QObject::disconnect(session_);
    desk_ = typed;
    if (desk_) session_ = connect(desk_, &desk::Desk3::sessionChanged, this, &FocusedTrack3::nameChanged);
    emit deskChanged();
    emit nameChanged();
}

QString FocusedTrack3::name() const {
    if (!desk_) return {};
    const auto& parts = *desk_->session().current().score.parts;
    const int index = desk_->index();
    if (index < 0 || index >= int(parts.size())) return {};
    return QString::fromStdString(parts[std::size_t(index)].name);
}

}  // namespace quillmar::scripts
