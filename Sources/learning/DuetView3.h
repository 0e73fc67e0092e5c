#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "desk/DeskServices3.h"
#include "document/EditTarget3.h"
#include "frame/FocusRegistry3.h"
#include "learning/Duet3.h"
#include "learning/DuetSession3.h"
#include "learning/PracticeViews3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::learning {

// What the exercise desks of the learning centre are made with (the lessons' and the duet's player):
// the system's own unless a test set fakes.
desk::DeskServices3 exerciseServices3();
// None goes back to the system's own.
void setExerciseServices3(std::optional<desk::DeskServices3> services);

// The duet page's model: a private player over a blank project, the step's texts, the beat cells, the
// answers and what the finishing panel offers, over a session the learning centre owns.
class DuetViewModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QString device READ device WRITE setDevice NOTIFY inputChanged)
    Q_PROPERTY(QObject* protection READ protectionObject WRITE setProtection NOTIFY inputChanged)
    // On screen; leaving stops the player.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputChanged)
    // The window's phase: 0 active, 1 inactive, 2 background; anything but 0 stops the player.
    Q_PROPERTY(int phase READ phase WRITE setPhase NOTIFY inputChanged)
    // Whether the centre can open a piece in the studio.
    Q_PROPERTY(bool canOpen READ canOpen WRITE setCanOpen NOTIFY inputChanged)
    Q_PROPERTY(bool quiet READ quiet NOTIFY changed)
    Q_PROPERTY(bool original READ original NOTIFY changed)
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(bool guzheng READ guzheng NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(QString title READ titleText NOTIFY changed)
    Q_PROPERTY(QString prompt READ promptText NOTIFY changed)
    // Each a list of four maps: name, spoken, filled (a pitch, rests included), current, label.
    Q_PROPERTY(QVariantList callCells READ callCells NOTIFY changed)
    Q_PROPERTY(QVariantList replyCells READ replyCells NOTIFY changed)
    // The offered answers: raw, name, chosen.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
    Q_PROPERTY(bool chosen READ chosen NOTIFY changed)
    Q_PROPERTY(QString response READ response NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(QString undoTitle READ undoTitle NOTIFY changed)
    Q_PROPERTY(QString redoTitle READ redoTitle NOTIFY changed)
    // Kept, unchanged since, and there is somewhere to open it.
    Q_PROPERTY(bool openOffered READ openOffered NOTIFY changed)
    Q_PROPERTY(QString pieceTitle READ pieceTitle NOTIFY changed)
    Q_PROPERTY(quillmar::frame::EditSource3* commands READ commandsSource CONSTANT)
    Q_PROPERTY(QObject* keeper READ keeperObject CONSTANT)
    Q_PROPERTY(QObject* player READ playerObject CONSTANT)

public:
    explicit DuetViewModel3(QObject* parent = nullptr);
    ~DuetViewModel3() override;

    DuetSession3* session() const { return session_; }
    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);
    QString device() const { return device_; }
    void setDevice(const QString& device);
    QObject* protectionObject() const;
    void setProtection(QObject* guard);
    bool active() const noexcept { return active_; }
    void setActive(bool on);
    int phase() const noexcept { return phase_; }
    void setPhase(int phase);
    bool canOpen() const noexcept { return canOpen_; }
    void setCanOpen(bool on);

    bool quiet() const noexcept { return quiet_; }
    bool original() const noexcept { return original_; }
    int step() const;
    bool guzheng() const;
    bool busy() const;
    bool playing() const;
    QString titleText() const;
    QString promptText() const;
    QVariantList callCells() const { return cells(false); }
    QVariantList replyCells() const { return cells(true); }
    QVariantList choices() const;
    bool chosen() const;
    QString response() const;
    QString message() const;
    bool messageIsError() const;
    bool canUndo();
    bool canRedo();
    QString undoTitle();
    QString redoTitle();
    bool openOffered() const;
    QString pieceTitle() const;
    frame::EditSource3* commandsSource() noexcept { return &source_; }
    QObject* keeperObject() { return &keeper_; }
    QObject* playerObject() const;
    desk::Desk3& player() const noexcept { return *player_; }
    KeepPracticeModel3& keeper() noexcept { return keeper_; }

    // The Edit menu's target, built now: it acts only while the page shows in an active window, and
    // stops the player before it restores a draft.
    document::EditTarget3 commands();

    // Hears the piece, or with `original` the current phrase without the learner's choice.
    Q_INVOKABLE void play(bool original);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void toggleQuiet();
    // The answer buttons, Next, swap and Change ending: one edit, then heard at once unless quiet.
    Q_INVOKABLE void pick(int raw);
    Q_INVOKABLE void next();
    Q_INVOKABLE void swap();
    Q_INVOKABLE void revise();
    // Start over: stops and restarts without playing.
    Q_INVOKABLE void restart();
    Q_INVOKABLE void undo() { commands().step(false); }
    Q_INVOKABLE void redo() { commands().step(true); }
    // The piece as project text, for opening in the studio.
    Q_INVOKABLE QString pieceText() const;
    // The interface language changed.
    Q_INVOKABLE void refresh();

    // The spoken name of a beat: "gap" for no pitch, "rest" for 0, else the note name.
    static QString noteName(std::optional<std::int64_t> pitch);
    static QString spokenName(std::optional<std::int64_t> pitch);

signals:
    void sessionChanged();
    void inputChanged();
    void changed();

private:
    class Commands : public frame::EditSource3 {
    public:
        explicit Commands(DuetViewModel3& owner) : owner_(owner) {}
        document::EditTarget3 editTarget() override { return owner_.commands(); }

    private:
        DuetViewModel3& owner_;
    };

    void edit(const Duet3::Edit& edit);
    void follow();
    QVariantList cells(bool reply) const;
    std::optional<Duet3::Choice> current() const;

    QPointer<DuetSession3> session_;
    QString device_;
    bool active_ = false;
    int phase_ = 0;
    bool canOpen_ = false;
    bool quiet_ = false;
    bool original_ = false;
    std::shared_ptr<desk::Desk3> player_;
    KeepPracticeModel3 keeper_;
    Commands source_{*this};
    QMetaObject::Connection draftWatch_;
    QMetaObject::Connection savedWatch_;
    // The drafts whose pieces the keeper was handed, by piece id, so a finished keep names its draft.
    std::vector<std::pair<Uuid, Duet3>> offered_;
};

}  // namespace quillmar::learning
