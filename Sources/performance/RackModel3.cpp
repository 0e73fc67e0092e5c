#include "performance/RackModel3.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"
#include "stage/Studio.h"

namespace quillmar::performance {

std::int64_t StudioKeys3::track() const { return studio_.track(); }
std::int64_t StudioKeys3::oct() const { return studio_.oct(); }
void StudioKeys3::setOct(std::int64_t value) { studio_.setOct(static_cast<int>(value)); }
bool StudioKeys3::holds(std::int64_t contact) const { return studio_.held().contains(contact); }
bool StudioKeys3::panelOpen() const { return !studio_.sheet().empty(); }
std::optional<KeyStage3::Game> StudioKeys3::practice() const {
    const auto& game = studio_.practice();
    if (!game) return std::nullopt;
    return Game{game->length, game->high, game->playback.has_value()};
}
bool StudioKeys3::running() const { return studio_.running(); }
void StudioKeys3::hit(std::int64_t contact, std::int64_t pitch, double position) {
    studio_.hit(contact, pitch, position);
}
void StudioKeys3::release(std::int64_t contact) { studio_.release(contact); }
void StudioKeys3::play() { studio_.start(false, false, false); }
void StudioKeys3::stop() { studio_.stop(true, false); }
void StudioKeys3::pausePractice(bool exit) { studio_.pausePractice(exit); }
void StudioKeys3::hearPhrase() { studio_.hearPhrase(stage::PhrasePlayback3::original); }

RackModel3::RackModel3(QObject* parent) : QObject(parent) {}
RackModel3::~RackModel3() = default;

QObject* RackModel3::studio() const { return studio_; }

void RackModel3::setStudio(QObject* studio) {
    auto* s = qobject_cast<stage::Studio*>(studio);
    if (s == studio_) return;
    if (studio_) disconnect(studio_, nullptr, this, nullptr);
    studio_ = s;
    keys_.reset();
    stage_.reset();
    if (s) {
        stage_ = std::make_unique<StudioKeys3>(*s);
        keys_ = std::make_unique<RackKeys3>(*stage_);
        for (auto signal : {&stage::Studio::fullChanged, &stage::Studio::foldChanged, &stage::Studio::silentChanged,
                            &stage::Studio::songChanged, &stage::Studio::enModeChanged,
                            &stage::Studio::showBoardChanged, &stage::Studio::modeChanged})
            connect(s, signal, this, &RackModel3::layoutChanged);
        connect(s, &stage::Studio::trackChanged, this, [this] {
            emit layoutChanged();
            emit computerOctaveChanged();
        });
        connect(s, &stage::Studio::octChanged, this, &RackModel3::computerOctaveChanged);
    }
    emit studioChanged();
    emit layoutChanged();
    emit computerOctaveChanged();
}

void RackModel3::setWidth(double value) {
    if (value == width_) return;
    width_ = value;
    emit layoutChanged();
}

void RackModel3::setHeight(double value) {
    if (value == height_) return;
    height_ = value;
    emit layoutChanged();
}

bool RackModel3::board() const {
    return studio_ && performance::board(studio_->mode(), studio_->track(), studio_->showBoard());
}

bool RackModel3::classical() const { return studio_ && studio_->song().genre == Genre::classical; }

RackLayout3 RackModel3::layout() const {
    RackInputs3 in;
    in.width = width_;
    in.height = height_;
    in.focusEnabled = focusEnabled_;
    if (studio_) {
        in.full = studio_->full();
        in.fold = studio_->fold();
        in.board = board();
        in.english = studio_->enMode();
        in.silent = studio_->silent();
        in.practice = studio_->practice() != nullptr;
        in.tracks = 5 + static_cast<std::int64_t>(studio_->song().extraTracks.size());
    }
    return rackLayout(in);
}

int RackModel3::computerOctave() const { return keys_ ? static_cast<int>(keys_->computerOctave()) : 4; }

void RackModel3::setComputerOctave(int value) {
    if (!keys_) return;
    keys_->setComputerOctave(value);
    emit computerOctaveChanged();
}

bool RackModel3::handleKey(const QString& text, int key, bool down, bool autoRepeat, int modifiers) {
    if (!keys_) return false;
    KeyPress3 press;
    press.text = text.toStdString();
    press.key = key;
    press.down = down;
    press.autoRepeat = autoRepeat;
    press.shift = modifiers & Qt::ShiftModifier;
    press.control = modifiers & Qt::ControlModifier;
    press.alt = modifiers & Qt::AltModifier;
    press.meta = modifiers & Qt::MetaModifier;
    const auto before = keys_->computerOctave();
    const bool handled = keys_->handleKey(press) == KeyResult3::handled;
    if (keys_->computerOctave() != before) emit computerOctaveChanged();
    return handled;
}

void RackModel3::releaseKeyboard() {
    if (keys_) keys_->releaseKeyboard();
}

void RackModel3::focusLost() {
    if (!studio_) return;
    studio_->pausePractice(false);
    releaseKeyboard();
    studio_->releaseMIDI();
}

void RackModel3::sceneLeft(bool background) {
    if (!studio_) return;
    studio_->pausePractice(false);
    studio_->releaseAll();
    if (background) studio_->finishPerformance(false);
}

void RackModel3::togglePlay() {
    if (!stage_) return;
    if (stage_->running())
        stage_->stop();
    else
        stage_->play();
}

void RackModel3::rewind() {
    if (!studio_) return;
    const auto& song = studio_->song();
    studio_->select(studio_->track(), song.loop ? song.lo : 0);
}

void RackModel3::backToStudio() {
    if (studio_) studio_->returnToStudio();
}

void registerPerformanceViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("Rack"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Performance/Rack.qml")));
}

}  // namespace quillmar::performance
