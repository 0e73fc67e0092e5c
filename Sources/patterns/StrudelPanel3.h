#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/Bytes.h"
#include "core/Uuid.h"
#include "desk/ExportFile3.h"
#include "frame/FocusRegistry3.h"
#include "patterns/StrudelDrafts3.h"
#include "patterns/StrudelTake3.h"
#include "patterns/StrudelToolbar3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::patterns {

class StrudelPanel3;

// The audition player as the panel uses it: one run per player, `stop` silences it for good.
class StrudelPlayer3 {
public:
    using Ready = std::function<void(std::optional<std::string> message)>;
    virtual ~StrudelPlayer3() = default;
    // Plays `length` seconds of `wav` from its start at `level` on `device` (empty: the default output).
    // `finished` when playback ended, `ready` once it started or could not; both on the main thread.
    virtual void run(Bytes wav, double length, float level, std::string device, std::function<void()> finished,
                     Ready ready) = 0;
    virtual void stop() = 0;
    // Seconds into `wav` where it plays now, by the output's own clock.
    virtual double position() const = 0;
};

// The panel's slow work and its player, replaceable by tests.
struct StrudelPanelServices3 {
    std::function<StrudelTake3(const std::string& text, const document::Opus& project, const Uuid& revision,
                               std::int64_t bar, std::int64_t cycles, bool replacing, std::stop_token stop)>
        build;
    std::function<StrudelTake3::Comparison(const StrudelTake3& take, std::stop_token stop)> compare;
    std::function<std::shared_ptr<StrudelPlayer3>()> player;
    // Runs `task` once on the main thread after `seconds`: the clock that gives up on a player that never
    // starts or whose output stands still. Empty: a timer.
    std::function<void(double seconds, std::function<void()> task)> after;
    static StrudelPanelServices3 real();
};

// The Edit menu's draft items: the store's own undo history.
class StrudelDraftCommands3 : public frame::EditSource3 {
    Q_OBJECT
public:
    explicit StrudelDraftCommands3(StrudelDrafts3& drafts, QObject* parent = nullptr);
    frame::EditTarget3 editTarget() override;
    // False while a prompt or a drawer is up: the items leave the menu then.
    void setAvailable(bool available);

private:
    QPointer<StrudelDrafts3> drafts_;
    bool available_ = true;
};

// The pattern workspace's working core: background takes and comparisons with cancellation and dropping
// of stale results, listening, writing, and the texts of the output area. The studio window hands it its
// draft store and listens for `leaveRequested`; a lesson makes it over a text of its own, with a store of
// the panel's own and no leave (its exercise layout). Main thread only.
class StrudelPanel3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString code READ qcode WRITE setQCode NOTIFY codeChanged)
    Q_PROPERTY(quillmar::patterns::StrudelDrafts3* drafts READ draftsObject CONSTANT)
    Q_PROPERTY(quillmar::frame::EditSource3* draftCommands READ draftCommandsObject CONSTANT)
    Q_PROPERTY(bool exercise READ exercise CONSTANT)
    Q_PROPERTY(bool update READ update WRITE setUpdate NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString status READ qstatus NOTIFY changed)
    Q_PROPERTY(QString message READ qmessage NOTIFY changed)
    Q_PROPERTY(QString summary READ qsummary NOTIFY changed)
    Q_PROPERTY(QString trackNames READ qtrackNames NOTIFY changed)
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool hasTake READ hasTake NOTIFY changed)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    Q_PROPERTY(bool canListen READ canListen NOTIFY changed)
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY changed)
    Q_PROPERTY(QString previewLabel READ previewLabel NOTIFY changed)
    Q_PROPERTY(QString listenLabel READ listenLabel NOTIFY changed)
    Q_PROPERTY(QString writeLabel READ writeLabel NOTIFY changed)
    Q_PROPERTY(bool showOutput READ showOutput WRITE setShowOutput NOTIFY changed)
    Q_PROPERTY(int lastBar READ lastBar NOTIFY changed)
    Q_PROPERTY(QString projectTitle READ projectTitle NOTIFY changed)
    Q_PROPERTY(QString applyHelp READ qapplyHelp NOTIFY changed)
    Q_PROPERTY(QString listeningTip READ qlisteningTip NOTIFY changed)
    Q_PROPERTY(bool tips READ tips CONSTANT)
    Q_PROPERTY(QString positionSummary READ qpositionSummary NOTIFY changed)
    Q_PROPERTY(QString sizeText READ qsizeText NOTIFY changed)
    Q_PROPERTY(bool linked READ linked NOTIFY changed)
    Q_PROPERTY(QString destinationCaption READ qdestinationCaption NOTIFY changed)
    // One map per track of the open project: "name", "notes", "linked".
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY changed)
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY changed)
    Q_PROPERTY(bool canExportWav READ canExportWav NOTIFY changed)
    Q_PROPERTY(quillmar::desk::ExportFile3 output READ output NOTIFY changed)
    Q_PROPERTY(QString filename READ qfilename NOTIFY changed)
    Q_PROPERTY(bool saving READ saving WRITE setSaving NOTIFY changed)
    // The "Local draft is unsaved" question is up: the last save failed and the user asked to leave.
    Q_PROPERTY(bool unsaved READ unsaved WRITE setUnsaved NOTIFY changed)

public:
    // The workbench: over the window's store; `leave` closes the workspace after a write.
    StrudelPanel3(desk::Desk3& desk, StrudelDrafts3& drafts, StrudelPanelServices3 services = StrudelPanelServices3::real(),
                  QObject* parent = nullptr);
    // The exercise: a text of its own and a store of the panel's own over `directory`.
    StrudelPanel3(desk::Desk3& desk, std::string code, std::filesystem::path directory,
                  StrudelPanelServices3 services = StrudelPanelServices3::real(), QObject* parent = nullptr);
    ~StrudelPanel3() override;

    const std::string& code() const;
    void setCode(std::string code);
    StrudelDrafts3& drafts() noexcept { return *drafts_; }
    bool exercise() const noexcept { return exercise_; }

    // The stored take while it still fits the editor.
    const StrudelTake3* current() const;
    const std::optional<StrudelTake3>& take() const noexcept { return take_; }
    const std::optional<StrudelTake3::Comparison>& comparison() const noexcept { return comparison_; }
    StrudelTake3::Mode mode() const noexcept { return mode_; }

    bool update() const noexcept { return update_; }
    void setUpdate(bool update);
    bool busy() const noexcept { return busy_; }
    const std::string& status() const noexcept { return status_; }
    bool playing() const noexcept { return static_cast<bool>(player_); }
    bool hasTake() const noexcept { return take_.has_value(); }
    bool hasCurrent() const { return current() != nullptr; }
    bool showOutput() const noexcept { return showOutput_; }
    void setShowOutput(bool show);
    int selection() const noexcept { return static_cast<int>(mode_); }
    // Refused while busy; stops playback.
    void setSelection(int mode);

    std::string message() const;
    std::string summary() const;
    std::string trackNames() const;
    StrudelToolbar3 toolbar() const;
    bool canListen() const { return toolbar().canListen(); }
    bool canWrite() const { return toolbar().canWrite(); }
    // The help of the write button.
    std::string applyHelp() const;
    std::string listeningTip() const;
    bool tips() const;
    std::string positionSummary() const;
    std::string sizeText() const;
    bool linked() const;
    std::string destinationCaption() const;
    QVariantList tracks() const;
    bool hasSource() const;
    bool canExportWav() const { return current() != nullptr; }

    // Exports: staged here, written by the one save dialog.
    const desk::ExportFile3& output() const noexcept { return output_; }
    const std::string& filename() const noexcept { return filename_; }
    bool saving() const noexcept { return saving_; }
    bool unsaved() const noexcept { return unsaved_; }
    void setUnsaved(bool unsaved);
    void setSaving(bool saving);
    // A name ending in ".wav" is offered as WAV audio, anything else as a data file.
    void save(Bytes data, std::string name);
    // 0 the editor draft, 1 the last imported source, 2 the project's notes, 3 the pattern WAV.
    Q_INVOKABLE void exportItem(int which);

    // The draft menu's creation group.
    Q_INVOKABLE void newDraft();
    Q_INVOKABLE void exampleDraft();
    Q_INVOKABLE void copyNotes();
    Q_INVOKABLE void copySource();
    bool creationAllowed() const;

    static std::string cycleLabel(std::int64_t n, bool english);
    // The exercise's side column for a space of w × h points, or none.
    static std::optional<double> sidebar(double w, double h);
    Q_INVOKABLE static QString cycleText(int n);
    Q_INVOKABLE static double sidebarWidth(double w, double h) { return sidebar(w, h).value_or(0); }

    // The faces of the action row.
    QString previewLabel() const;
    QString listenLabel() const;
    QString writeLabel() const;

    Q_INVOKABLE void cancelRender();
    Q_INVOKABLE void preview(bool andListen = false);
    Q_INVOKABLE void listen();
    // Writes the current take into the project; on success asks to leave.
    Q_INVOKABLE void write();
    // Drops the take, its comparison, the player and any work.
    Q_INVOKABLE void invalidate();
    // Flushes the store and asks the host to show the arrangement.
    Q_INVOKABLE void returnToArrangement();
    // From the unsaved question: leave without another save attempt.
    Q_INVOKABLE void leaveAnyway();
    // The window's phase (0 active, 1 inactive, 2 background): leaving the active phase stops listening,
    // cancels a running render and saves the drafts, and keeps the take.
    Q_INVOKABLE void phaseChanged(int phase);
    // The panel left the screen: nothing it previewed outlives it, and the drafts are saved.
    Q_INVOKABLE void disappeared();
    // Imports a pattern file: into the store on the workbench, into the text in the exercise.
    Q_INVOKABLE void importFile(const QString& path);
    // The save dialog's outcome: the saved file's name, or the failure's words (the status line shows either).
    Q_INVOKABLE void exportFinished(const QString& fileName, const QString& failure);
    void play(Bytes wav, double seconds, float level);

signals:
    void changed();
    void codeChanged();
    // The workbench asks its host to close after a write or on "return to arrangement".
    void leaveRequested();

private:
    template <class T>
    void prepare(std::string text, std::function<T(std::stop_token)> work, std::function<void(T)> ready);
    void stopPlayer();
    void timedOut();
    void say(const char* en, const char* zh);
    void storeChanged();
    void auditionStopped();
    void sessionChanged();
    void preset();
    StrudelTake3::Comparison compared() const;

    QString qcode() const { return QString::fromStdString(code()); }
    void setQCode(const QString& text) { setCode(text.toStdString()); }
    StrudelDrafts3* draftsObject() { return drafts_.data(); }
    frame::EditSource3* draftCommandsObject() { return commands_.get(); }
    QString qstatus() const { return QString::fromStdString(status_); }
    QString qmessage() const { return QString::fromStdString(message()); }
    QString qsummary() const { return QString::fromStdString(summary()); }
    QString qtrackNames() const { return QString::fromStdString(trackNames()); }
    int lastBar() const;
    QString projectTitle() const;
    QString qapplyHelp() const { return QString::fromStdString(applyHelp()); }
    QString qlisteningTip() const { return QString::fromStdString(listeningTip()); }
    QString qpositionSummary() const { return QString::fromStdString(positionSummary()); }
    QString qsizeText() const { return QString::fromStdString(sizeText()); }
    QString qdestinationCaption() const { return QString::fromStdString(destinationCaption()); }
    QString qfilename() const { return QString::fromStdString(filename_); }

    desk::Desk3& desk_;
    StrudelPanelServices3 services_;
    std::unique_ptr<StrudelDrafts3> ownStore_;
    // The store may go first when the panel and a store of the view share an owner.
    QPointer<StrudelDrafts3> drafts_;
    std::unique_ptr<StrudelDraftCommands3> commands_;
    bool exercise_ = false;
    std::string exerciseCode_;

    bool update_ = false;
    bool busy_ = false;
    bool showOutput_ = true;
    std::string status_;
    std::optional<StrudelTake3> take_;
    std::optional<StrudelTake3::Comparison> comparison_;
    StrudelTake3::Mode mode_ = StrudelTake3::Mode::newTracks;
    std::shared_ptr<StrudelPlayer3> player_;
    Uuid token_ = Uuid::make();
    desk::ExportFile3 output_;
    std::string filename_;
    bool saving_ = false;
    bool unsaved_ = false;

    // The running work and the cancelled ones still winding down; joined when the panel goes.
    struct Work {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::optional<Work> render_;
    std::vector<Work> retired_;

    // What the last store notification showed, so only real changes invalidate.
    std::string seenText_;
    std::int64_t seenBar_ = -1, seenCycles_ = -1;
    Uuid seenSelected_;
    Uuid seenRevision_;
};

}  // namespace quillmar::patterns
