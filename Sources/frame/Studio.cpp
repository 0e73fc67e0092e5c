/*
 * Supplies the stage model through a replaceable factory, with a minimal in-memory stage as the
 * fallback. The factory is looked up at each makeStudio call, so it has to be set before the call
 * that should use it.
 */
#include "frame/Studio.h"

#include "core/Lang.h"

namespace quillmar::frame {

namespace {

// Shows the performance desk, has an empty stage history and never plays.
class MinimalStudio final : public Studio {
public:
    bool producing() const override { return producing_; }
    void setProducing(bool producing) override {
        if (producing == producing_) return;
        producing_ = producing;
        // The new revision is in place before either signal, so a listener that compares
        // stageRevision already sees the change.
        revision_ = Uuid::make();
        emit producingChanged();
        emit stageChanged();
    }
    bool stageHistoryAvailable() const override { return true; }
    Uuid stageRevision() const override { return revision_; }
    std::optional<document::StudioAction3> stageUndoAction() const override { return std::nullopt; }
    std::optional<document::StudioAction3> stageRedoAction() const override { return std::nullopt; }
    std::string undoTitle() const override { return document::EditTarget3::title(false, std::nullopt, Lang::english()); }
    std::string redoTitle() const override { return document::EditTarget3::title(true, std::nullopt, Lang::english()); }
    void moveHistory(bool) override {}
    int oct() const override { return 3; }
    PlaybackFeedback3& playbackFeedback() override { return feedback_; }
    void tick() override {}

private:
    bool producing_ = false;
    Uuid revision_ = Uuid::make();
    PlaybackFeedback3 feedback_;
};

StudioFactory& studioFactory() {
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static StudioFactory factory;
    return factory;
}

}  // namespace

void setStudioFactory(StudioFactory factory) { studioFactory() = std::move(factory); }

std::shared_ptr<Studio> makeStudio(bool restore, std::optional<std::filesystem::path> stageFolder,
                                   platform::Defaults& preferences) {
    // An empty function tests false, so setting an empty factory brings the minimal stage back,
    // which ignores all three arguments.
    if (const auto& factory = studioFactory()) return factory(restore, std::move(stageFolder), preferences);
    return std::make_shared<MinimalStudio>();
}

}  // namespace quillmar::frame
