#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "learning/DuetSession3.h"
#include "learning/Lesson3.h"
#include "learning/LessonAttempt3.h"
#include "learning/LessonExercise3.h"
#include "learning/PracticeLibrary3.h"

namespace quillmar::frame {
class TrackedSetting3;
}

namespace quillmar::learning {


// The learning centre: the index of lessons with the stored progress, one running lesson at most, the
// duet, and the guard of unsaved work with its dialog and its "save a copy, then leave". Owns the duet
// session and the guard for its lifetime. Main thread only.
class LearningPathModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString device MEMBER device_ NOTIFY inputChanged)
    Q_PROPERTY(int relatedTab READ relatedTab WRITE setRelatedTab NOTIFY inputChanged)
    Q_PROPERTY(int relatedInstrument READ relatedInstrument WRITE setRelatedInstrument NOTIFY inputChanged)
    Q_PROPERTY(bool firstDuet READ firstDuet WRITE setFirstDuet NOTIFY changed)
    // "index", "lesson" or "duet".
    Q_PROPERTY(QString page READ page NOTIFY changed)
    // "duet", the running attempt's baseline id, or empty on the index.
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QStringList done READ doneIds NOTIFY changed)
    // The lesson to continue with; empty when every lesson is complete.
    Q_PROPERTY(QString resume READ resumeId NOTIFY changed)
    Q_PROPERTY(QString resumeText READ resumeText NOTIFY changed)
    Q_PROPERTY(QString related READ relatedId NOTIFY changed)
    Q_PROPERTY(bool relatedShown READ relatedShown NOTIFY changed)
    Q_PROPERTY(QString relatedText READ relatedText NOTIFY changed)
    Q_PROPERTY(bool confirmExit READ confirmExit NOTIFY changed)
    Q_PROPERTY(QString saveError READ saveError NOTIFY changed)
    Q_PROPERTY(bool writing READ writing NOTIFY changed)
    Q_PROPERTY(bool hasEdits READ hasEdits NOTIFY changed)
    Q_PROPERTY(QObject* exercise READ exerciseObject NOTIFY changed)
    Q_PROPERTY(QObject* duet READ duetObject CONSTANT)
    Q_PROPERTY(QObject* protection READ protectionObject CONSTANT)

public:
    enum Destination { Studio, Index, Retry, Next };
    Q_ENUM(Destination)

    explicit LearningPathModel3(QObject* parent = nullptr);
    ~LearningPathModel3() override;

    int relatedTab() const noexcept { return relatedTab_; }
    void setRelatedTab(int tab);
    int relatedInstrument() const noexcept { return relatedInstrument_; }
    void setRelatedInstrument(int instrument);
    bool firstDuet() const noexcept { return firstDuet_; }
    void setFirstDuet(bool on);

    QString page() const;
    QString pageKey() const;
    const LearningProgress3& progress() const;
    int count() const { return static_cast<int>(progress().completed.size()); }
    QStringList doneIds() const;
    std::optional<Lesson3> resume() const;
    QString resumeId() const;
    QString resumeText() const;
    Lesson3 related() const { return learning::related(relatedTab_, relatedInstrument_); }
    QString relatedId() const;
    bool relatedShown() const;
    QString relatedText() const;
    bool confirmExit() const noexcept { return confirmExit_; }
    QString saveError() const { return saveError_; }
    bool writing() const { return protection_.writing(); }
    bool hasEdits() const;
    QObject* exerciseObject() const;
    LessonExercise3* exercise() const { return exercise_; }
    QObject* duetObject() { return &duet_; }
    DuetSession3& duet() noexcept { return duet_; }
    QObject* protectionObject() { return &protection_; }
    PracticeGuard3& protection() noexcept { return protection_; }
    const std::optional<LessonAttempt3>& attempt() const noexcept { return attempt_; }
    Destination destination() const noexcept { return destination_; }

    // A fresh attempt at the lesson of that identifier (the resume button, a row, "For this tool").
    Q_INVOKABLE void open(const QString& lesson);
    void open(Lesson3 lesson);
    // Leaves for a destination, through the dialog when there is unsaved work; ignored while saving.
    Q_INVOKABLE void leave(int destination);
    Q_INVOKABLE void exit(int destination);
    // The dialog's three answers.
    Q_INVOKABLE void saveThenLeave();
    Q_INVOKABLE void keepPlaying();
    Q_INVOKABLE void discard();
    // The interface language changed.
    Q_INVOKABLE void refresh() { emit changed(); }

signals:
    void inputChanged();
    void changed();
    // The centre leaves for the studio: the host closes the sheet, or the view dismisses itself.
    void closeRequested();

private:
    void completed();
    void setExercise(LessonExercise3* exercise);

    QString device_;
    int relatedTab_ = 0;
    int relatedInstrument_ = -1;
    bool firstDuet_ = false;
    bool confirmExit_ = false;
    QString saveError_;
    Destination destination_ = Index;
    DuetSession3 duet_;
    PracticeGuard3 protection_;
    std::optional<LessonAttempt3> attempt_;
    QPointer<LessonExercise3> exercise_;
    std::unique_ptr<frame::TrackedSetting3> done_;
    // The stored progress text last read and what it read as.
    mutable QString progressText_;
    mutable std::optional<LearningProgress3> progress_;
    std::unique_ptr<frame::TrackedSetting3> recent_;
};

}  // namespace quillmar::learning
