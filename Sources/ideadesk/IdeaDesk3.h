#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/Uuid.h"
#include "desk/ExportFile3.h"
#include "ideadesk/IdeaDeskRules3.h"
#include "ideas/Idea3.h"
#include "ideas/IdeaSession3.h"
#include "ideas/Selection3.h"

namespace quillmar::desk {
class Desk3;
}
namespace quillmar::stage {
class Studio;
}
namespace quillmar::platform {
class LanguageModel3;
}

namespace quillmar::ideadesk {

// The ideas desk over the stage and its project desk: the phrase, the direction and request, the local
// agent's invitation and the hand-off to its own idea session. It changes the project only by keeping a
// take through `Desk3::adopt`.
class IdeaDesk3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(quillmar::ideas::IdeaSession3* session READ sessionObject CONSTANT)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(int first READ first WRITE setFirst NOTIFY changed)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY changed)
    Q_PROPERTY(int most READ most NOTIFY changed)
    Q_PROPERTY(int method READ method WRITE setMethod NOTIFY changed)
    Q_PROPERTY(bool model READ model WRITE setModel NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY changed)
    Q_PROPERTY(bool modelAvailable READ modelAvailable CONSTANT)
    Q_PROPERTY(QVariantList tracks READ trackList NOTIFY changed)
    Q_PROPERTY(QString scopeLabel READ scopeText NOTIFY changed)
    Q_PROPERTY(QString scopeIssue READ scopeIssueText NOTIFY changed)
    Q_PROPERTY(QString requestIssue READ requestIssueText NOTIFY changed)
    Q_PROPERTY(QString guidance READ guidanceText NOTIFY changed)
    Q_PROPERTY(bool presetShown READ presetShown NOTIFY changed)
    Q_PROPERTY(bool offered READ offered NOTIFY offeredChanged)
    Q_PROPERTY(QString presetTitle READ presetTitleText NOTIFY changed)
    // The save dialog: shown while `saving`, offering `output` under `exportName`.
    Q_PROPERTY(bool saving READ saving WRITE setSaving NOTIFY changed)
    Q_PROPERTY(quillmar::desk::ExportFile3 output READ output NOTIFY changed)
    Q_PROPERTY(QString exportName READ exportName NOTIFY changed)
    // The selected candidate's note changes, each {track, before, after}, and their header line.
    Q_PROPERTY(QVariantList changes READ changeList NOTIFY changed)
    Q_PROPERTY(QString changeHeader READ changeHeader NOTIFY changed)
    // Two ideas are held that could not be merged into a third.
    Q_PROPERTY(bool conflict READ conflict NOTIFY changed)

public:
    // `model` answers whether the on-device model is available (the system's when null); `session` is
    // the desk's own idea session (a default one when null).
    IdeaDesk3(stage::Studio& studio, desk::Desk3& desk, std::shared_ptr<platform::LanguageModel3> model = {},
              std::unique_ptr<ideas::IdeaSession3> session = {}, QObject* parent = nullptr);
    ~IdeaDesk3() override;

    ideas::IdeaSession3* sessionObject() const { return session_.get(); }
    ideas::IdeaSession3& session() { return *session_; }

    int total() const;
    int first() const { return static_cast<int>(phrase_.first); }
    void setFirst(int first);
    int count() const { return static_cast<int>(phrase_.count); }
    void setCount(int count);
    int most() const;
    int method() const { return method_.raw(); }
    void setMethod(int method);
    bool model() const { return model_; }
    void setModel(bool on);
    QString prompt() const { return QString::fromStdString(prompt_); }
    void setPrompt(const QString& prompt);
    bool modelAvailable() const { return modelAvailable_; }
    const Phrase3& phrase() const noexcept { return phrase_; }
    QVariantList trackList() const;
    QString scopeText() const;
    std::optional<std::string> scopeIssue() const;
    QString scopeIssueText() const { return QString::fromStdString(scopeIssue().value_or("")); }
    std::optional<std::string> requestIssue() const;
    QString requestIssueText() const { return QString::fromStdString(requestIssue().value_or("")); }
    QString guidanceText() const;
    bool presetShown() const;
    bool offered() const noexcept { return offered_; }
    QString presetTitleText() const { return QString::fromStdString(ideadesk::presetTitle()); }
    // A direction's title in the interface language of the moment.
    Q_INVOKABLE QString directionTitle(int method) const;
    Q_INVOKABLE QString noteText(const QVariant& note) const;
    Q_INVOKABLE QString figuresText(double seconds, double loudness, double peak, double gain) const {
        return QString::fromStdString(figures(seconds, loudness, peak, gain));
    }

    // The phrase as a checked selection of the desk's project; throws the selection's message.
    ideas::Selection3 selection() const;

    Q_INVOKABLE void loadSelection();
    Q_INVOKABLE void toggleTrack(const QString& id);
    Q_INVOKABLE void applyPreset();
    Q_INVOKABLE void clearPrompt() { setPrompt({}); }
    // Directions and request text through the session.
    Q_INVOKABLE void prepare();
    // The plug-in panel's run, with the chosen plug-in as plug-in JSON.
    Q_INVOKABLE void runPlugin(const QString& json);
    // Opens the socket to a local agent for one proposal, for `inviteSeconds`.
    Q_INVOKABLE void invite();
    Q_INVOKABLE void revoke();
    // Keeps the selected take as one undoable edit; true when the panel may close.
    Q_INVOKABLE bool keep();
    // "Export WAV": the selected take's audition WAV goes to the save dialog, stamped with its candidate
    // (none for the original) and the session's generation.
    Q_INVOKABLE void exportTake();
    // The save dialog finished; `saved` marks the stamped take as exported while its generation holds.
    Q_INVOKABLE void exportFinished(bool saved);
    bool saving() const noexcept { return saving_; }
    void setSaving(bool saving);
    const desk::ExportFile3& output() const noexcept { return output_; }
    QString exportName() const;
    const std::optional<ideas::IdeaSession3::ExportStamp>& exporting() const noexcept { return exporting_; }
    QVariantList changeList() const;
    QString changeHeader() const;
    bool conflict() const;
    // "Cancel" and "Discard all": every idea and mark goes, and the setup shows again.
    Q_INVOKABLE void discard() { session_->reset(); }
    // The panel goes away: the invitation ends and the session resets.
    Q_INVOKABLE void dismiss();

    // How long an invitation lasts; tests shorten it.
    double inviteSeconds = 300;

signals:
    void changed();
    void offeredChanged();

private:
    void edited();
    void scoreMoved();
    void received();
    void countdownEnded();
    void stopCountdown();

    stage::Studio& studio_;
    QPointer<desk::Desk3> desk_;
    std::unique_ptr<ideas::IdeaSession3> session_;
    bool modelAvailable_ = false;
    Phrase3 phrase_;
    ideas::Idea3 method_ = ideas::Idea3::space;
    bool model_ = false;
    std::string prompt_;
    bool offered_ = false;
    int countdown_ = -1;
    std::unique_ptr<QSocketNotifier> countdownWatch_;
    std::string lastScore_;
    std::optional<std::string> lastIdea_;
    std::optional<ideas::IdeaSession3::ExportStamp> exporting_;
    bool saving_ = false;
    desk::ExportFile3 output_;
};

}  // namespace quillmar::ideadesk
