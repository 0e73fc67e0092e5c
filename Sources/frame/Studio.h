#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Uuid.h"
#include "document/EditTarget3.h"
#include "frame/Feedback3.h"
#include "platform/defaults/Defaults.h"

namespace quillmar::frame {

// The app-wide stage model as the frame uses it: whether the studio window is shown, the stage history
// the Edit menu steps, the keyboard register and the stage's playback feedback. The stage model
// implements it; until it lands `makeStudio` gives a minimal one.
// Shared: the stage's Edit-menu target holds it weakly, so a window hands its target on from the
// pointer the application keeps.
class Studio : public QObject, public document::EditTarget3::Stage, public std::enable_shared_from_this<Studio> {
    Q_OBJECT
    Q_PROPERTY(bool producing READ producing WRITE setProducing NOTIFY producingChanged)
    Q_PROPERTY(int oct READ oct NOTIFY octChanged)

public:
    using QObject::QObject;

    virtual void setProducing(bool producing) = 0;
    // The keyboard register, normally 0 … 5.
    virtual int oct() const = 0;
    virtual PlaybackFeedback3& playbackFeedback() = 0;
    // The transport's tick: while the stage plays it marks when playback got under way.
    virtual void tick() = 0;

signals:
    void producingChanged();
    void octChanged();
    // The stage history or its availability changed.
    void stageChanged();
};

// The stage model: with `restore` it reloads the last stage; no folder means the default one; settings
// from `preferences`. Never fails.
std::shared_ptr<Studio> makeStudio(bool restore, std::optional<std::filesystem::path> stageFolder,
                                   platform::Defaults& preferences);

// The stage library sits above the frame, so the program's entry tells the frame how to make the real
// stage; without one `makeStudio` gives a minimal stage (the frame's own tests run that way).
using StudioFactory = std::function<std::shared_ptr<Studio>(bool restore,
                                                            std::optional<std::filesystem::path> stageFolder,
                                                            platform::Defaults& preferences)>;
void setStudioFactory(StudioFactory factory);

}  // namespace quillmar::frame
