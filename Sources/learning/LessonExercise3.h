#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/Uuid.h"
#include "desk/DeskServices3.h"
#include "document/EditTarget3.h"
#include "frame/FocusRegistry3.h"
#include "learning/LessonAttempt3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::ideas {
class IdeaSession3;
}

namespace quillmar::learning {

class PracticeGuard3;

// One lesson at work: the lesson desk `d` the learner edits, `before` that keeps the untouched piece, the
// idea session of the plug-in lesson, and what the lesson page shows around its tool. Re-assesses on every
// change that matters and sends `completed` each time the lesson has just been earned. Main thread only.
class LessonExercise3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString stageLine READ stageLine NOTIFY changed)
    Q_PROPERTY(QString title READ titleText NOTIFY changed)
    Q_PROPERTY(QString lesson READ lessonName NOTIFY changed)
    Q_PROPERTY(QString feedback READ feedbackText NOTIFY changed)
    Q_PROPERTY(QString goal READ goalText NOTIFY changed)
    Q_PROPERTY(bool hint READ hint WRITE setHint NOTIFY changed)
    Q_PROPERTY(bool hintShown READ hintShown NOTIFY changed)
    Q_PROPERTY(bool passed READ passed NOTIFY changed)
    Q_PROPERTY(bool panel READ panel WRITE setPanel NOTIFY changed)
    Q_PROPERTY(bool ownsHistory READ ownsHistory NOTIFY changed)
    Q_PROPERTY(bool originalShown READ originalShown NOTIFY changed)
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool whyShown READ whyShown NOTIFY changed)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY changed)
    Q_PROPERTY(int zoom READ zoom WRITE setZoom NOTIFY changed)
    Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY changed)
    Q_PROPERTY(QString gainReadout READ gainReadout NOTIFY changed)
    Q_PROPERTY(double masterGain READ masterGain NOTIFY changed)
    Q_PROPERTY(QVariant progress READ progressValue NOTIFY changed)
    Q_PROPERTY(QString position READ position NOTIFY changed)
    Q_PROPERTY(bool dRunning READ dRunning NOTIFY changed)
    Q_PROPERTY(bool beforeRunning READ beforeRunning NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(QString undoTitle READ undoTitle NOTIFY changed)
    Q_PROPERTY(QString redoTitle READ redoTitle NOTIFY changed)
    Q_PROPERTY(QString undoLabel READ undoLabel NOTIFY changed)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    Q_PROPERTY(QString why READ whyText NOTIFY changed)
    Q_PROPERTY(QString studioLine READ studioLine NOTIFY changed)
    Q_PROPERTY(QString studioPath READ studioPathText NOTIFY changed)
    Q_PROPERTY(quillmar::frame::EditSource3* commands READ commandsSource CONSTANT)
    Q_PROPERTY(QObject* desk READ deskObject CONSTANT)
    Q_PROPERTY(QObject* protection READ protectionObject CONSTANT)
    Q_PROPERTY(QObject* before READ beforeObject CONSTANT)
    Q_PROPERTY(QObject* session READ sessionObject CONSTANT)
    Q_PROPERTY(bool canPrepare READ canPrepare NOTIFY changed)
    Q_PROPERTY(bool canChoose READ canChoose NOTIFY changed)
    Q_PROPERTY(bool prepared READ prepared NOTIFY changed)
    Q_PROPERTY(QString keptText READ keptText NOTIFY changed)
    Q_PROPERTY(QString placement READ placementName NOTIFY changed)
    Q_PROPERTY(QStringList voices READ voices NOTIFY changed)

public:
    LessonExercise3(LessonAttempt3 attempt, std::string device, bool allDone = false,
                    PracticeGuard3* protection = nullptr, desk::DeskServices3 services = {},
                    QObject* parent = nullptr);
    ~LessonExercise3() override;

    const LessonAttempt3& attempt() const noexcept { return attempt_; }
    const LessonAttempt3::Assessment& assessment() const noexcept { return assessment_; }
    desk::Desk3& d() const noexcept { return *d_; }
    desk::Desk3& before() const noexcept { return *before_; }
    ideas::IdeaSession3& session() const noexcept { return *session_; }
    // Every lesson completed: the next-lesson button finishes instead. The centre keeps it bound to the
    // stored progress, so completing the last lesson turns the button at once.
    void setAllDone(bool allDone);
    // How many times the attempt was re-assessed.
    int assessments() const noexcept { return assessments_; }

    QString stageLine() const;
    QString titleText() const;
    QString lessonName() const;
    QString feedbackText() const;
    QString goalText() const;
    bool hint() const noexcept { return hint_; }
    void setHint(bool on);
    bool hintShown() const;
    bool passed() const noexcept { return assessment_.passed; }
    bool panel() const noexcept { return panel_; }
    void setPanel(bool open);
    bool ownsHistory() const;
    bool originalShown() const;
    QString errorLine() const;
    QString statusLine() const;
    bool whyShown() const;
    QString nextLabel() const;
    int zoom() const noexcept { return zoom_; }
    void setZoom(int zoom);
    QString pattern() const { return QString::fromStdString(pattern_); }
    void setPattern(const QString& text);
    const std::optional<double>& gain() const noexcept { return gain_; }
    QString gainReadout() const;
    // `gain` while the slider is dragged, else the project's master gain.
    double masterGain() const;

    static bool running(const desk::Desk3& desk);
    // Test-only: makes the idea session of each new runner (its player, clock and render on fakes).
    // Empty, the runner takes the real session.
    static std::function<std::unique_ptr<ideas::IdeaSession3>()>& sessions();
    QObject* deskObject() const;
    // What the page publishes as the Edit menu's music target while it owns the history.
    frame::EditSource3* commandsSource() noexcept { return &source_; }
    QObject* protectionObject() const;
    // The keep block stored the lesson project as a practice piece.
    Q_INVOKABLE void kept();
    QObject* beforeObject() const;
    QObject* sessionObject() const;
    // The plug-in lesson holds a clip to hear.
    bool prepared() const;
    // What was kept, once passed: the original or the variation.
    QString keptText() const;
    QString placementName() const;
    bool dRunning() const { return running(*d_); }
    bool beforeRunning() const { return running(*before_); }
    // The render's fraction, `d`'s before `before`'s; none while neither renders.
    std::optional<double> progress() const;
    QVariant progressValue() const;
    // "%02d · %d": the bar and beat of the desk being heard.
    QString position() const;
    bool canUndo();
    bool canRedo();
    QString undoTitle();
    QString redoTitle();
    QString undoLabel() const;
    QString hintText() const;
    QString whyText() const;
    // "In Studio · " and the studio path.
    QString studioLine() const;
    QString studioPathText() const;
    QStringList voices() const;
    // The tone lesson's picker: the focused track in the catalogue's voice `index`, one undo step.
    Q_INVOKABLE void chooseVoice(int index);

    // The Edit menu's target over `d`, made now; it offers nothing unless `ownsHistory` holds when asked.
    document::EditTarget3 commands();

    // The interface language changed: every text is read again.
    Q_INVOKABLE void refresh() { emit changed(); }
    Q_INVOKABLE void play();
    Q_INVOKABLE void original();
    Q_INVOKABLE void step(bool forward);
    // 0 active, 1 inactive, 2 background.
    Q_INVOKABLE void setPhase(int phase);
    // The page leaves the screen.
    Q_INVOKABLE void leave();
    // The master lesson's slider: a move sets only `gain`; the end of a drag commits it.
    Q_INVOKABLE void moveGain(double db);
    Q_INVOKABLE void releaseGain();
    Q_INVOKABLE void addAnswer(int pitch);
    // The plug-in lesson.
    bool canPrepare() const;
    Q_INVOKABLE void prepare();
    Q_INVOKABLE void listen();
    bool canChoose() const;
    Q_INVOKABLE void keep(bool variation);

signals:
    void changed();
    void completed();

private:
    class Commands : public frame::EditSource3 {
    public:
        explicit Commands(LessonExercise3& owner) : owner_(owner) {}
        document::EditTarget3 editTarget() override { return owner_.commands(); }

    private:
        LessonExercise3& owner_;
    };

    void watch();
    void reassess();

    LessonAttempt3 attempt_;
    std::string device_;
    bool allDone_;
    PracticeGuard3* protection_;
    std::shared_ptr<desk::Desk3> d_;
    std::shared_ptr<desk::Desk3> before_;
    std::unique_ptr<ideas::IdeaSession3> session_;
    LessonAttempt3::Assessment assessment_;
    bool hint_ = false;
    bool panel_ = false;
    int zoom_ = 1;
    std::string pattern_ = "s(\"bd ~ sd ~\")";
    std::optional<double> gain_;
    int assessments_ = 0;
    Commands source_{*this};
    // What the watched values were, so only a change re-assesses.
    Uuid seenRevision_;
    Uuid seenFocus_;
    double seenAt_ = 0;
};

}  // namespace quillmar::learning
