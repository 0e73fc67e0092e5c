#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/BarLoop3.h"
#include "core/BootClock.h"
#include "core/Bytes.h"
#include "core/Json.h"
#include "core/SerialQueue.h"
#include "core/Uuid.h"
#include "desk/DeskPresentation3.h"
#include "desk/DeskServices3.h"
#include "desk/ExportFile3.h"
#include "desk/Sheet3.h"
#include "document/EditTarget3.h"
#include "document/Opus.h"
#include "document/ProjectSession3.h"
#include "document/StudioAction3.h"
#include "document/Vault3.h"
#include "engine/Bounce3.h"
#include "frame/Feedback3.h"
#include "ideas/Candidate3.h"
#include "ideas/Selection3.h"

namespace quillmar::desk {

using ideas::Candidate3;
using ideas::Selection3;

namespace testing {
struct EditGroupSeam;
}

// The one controller of the open project. It owns the project session, the window's presentation state,
// the status and error lines, the offline render and the project player, the export hand-off, the
// autosave vault and the invitation through which an outside agent may deliver an idea. Every change of
// the project passes through `commit` as one validated, undoable step.
//
// Lives on the main thread; every published field notifies only on a change. Work on other threads
// (renders, the player, the vault's queue) reports back by posting to the main thread and is dropped
// there when its token (`generation`, `replacement`, a revision) no longer matches or the desk is gone.
// Create it with `make` or `exercise` when an Edit menu target needs it (that target holds it weakly).
class Desk3 : public QObject, public document::EditTarget3::Desk {
    Q_OBJECT
    Q_PROPERTY(quillmar::frame::HistoryFeedback3* historyFeedback READ historyFeedbackObject CONSTANT)
    Q_PROPERTY(quillmar::frame::PlaybackFeedback3* playbackFeedback READ playbackFeedbackObject CONSTANT)
    Q_PROPERTY(quillmar::desk::DeskPresentation3* presentation READ presentationObject CONSTANT)
    // Renewed on every change of the session, focus and cursor writes included.
    Q_PROPERTY(QString controlRevision READ controlRevisionText NOTIFY sessionChanged)
    Q_PROPERTY(QString scoreRevision READ scoreRevisionText NOTIFY sessionChanged)
    Q_PROPERTY(double cursor READ cursor NOTIFY sessionChanged)
    Q_PROPERTY(int index READ index NOTIFY sessionChanged)
    Q_PROPERTY(int bar READ bar NOTIFY sessionChanged)
    // A text, or undefined when there is none.
    Q_PROPERTY(QVariant playbackFailure READ playbackFailureValue NOTIFY playbackFailureChanged)
    Q_PROPERTY(QString hint READ hintValue WRITE setHintValue NOTIFY hintChanged)
    Q_PROPERTY(QString error READ errorValue WRITE setErrorValue NOTIFY errorChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // The file the window's save dialog writes next, and the raw value of its format.
    Q_PROPERTY(quillmar::desk::ExportFile3 output READ output NOTIFY outputChanged)
    Q_PROPERTY(QString outputFormat READ outputFormatValue NOTIFY outputChanged)
    Q_PROPERTY(bool saving READ saving WRITE setSaving NOTIFY savingChanged)
    Q_PROPERTY(bool importing READ importing WRITE setImporting NOTIFY importingChanged)
    Q_PROPERTY(int rate READ rate WRITE setRate NOTIFY rateChanged)
    Q_PROPERTY(int bits READ bits WRITE setBits NOTIFY bitsChanged)
    Q_PROPERTY(int wavTail READ wavTail WRITE setWavTail NOTIFY wavTailChanged)
    Q_PROPERTY(QString meters READ metersValue NOTIFY metersChanged)
    Q_PROPERTY(int assetRoot READ assetRoot WRITE setAssetRoot NOTIFY assetRootChanged)
    Q_PROPERTY(int assetVelocity READ assetVelocity WRITE setAssetVelocity NOTIFY assetVelocityChanged)
    // Paths of the stored versions, in the vault's order.
    Q_PROPERTY(QStringList versions READ versionsValue NOTIFY versionsChanged)
    // File name → size in bytes.
    Q_PROPERTY(QVariantMap storage READ storageValue NOTIFY storageChanged)
    // The invitation's base revision, or undefined when there is none.
    Q_PROPERTY(QVariant invitation READ invitationValue NOTIFY invitationChanged)
    // The delivered idea's id, or undefined when there is none.
    Q_PROPERTY(QVariant incomingIdea READ incomingIdeaValue NOTIFY incomingIdeaChanged)
    Q_PROPERTY(QString device READ deviceValue WRITE setDeviceValue NOTIFY deviceChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(QString sheet READ sheetValue WRITE setSheetValue NOTIFY sheetChanged)
    Q_PROPERTY(bool modal READ modal NOTIFY modalChanged)

public:
    // Counts through suspend and ignores changes of the wall clock, so an invitation lasts what it says.
    using Clock = BootClock;
    // The invitation deadline that has always passed.
    static constexpr Clock::time_point distantPast = Clock::time_point::min();
    static constexpr std::string_view initialHint = "选择音轨与位置，双击轨名可重命名";
    static constexpr std::string_view unmeasured = "尚未测量";
    static constexpr std::string_view playingHint = "播放中";
    static constexpr std::string_view connectingHint = "正在连接音频输出";

    // Over the vault's last session, else the demo, else the blank project (start-up in its seven
    // steps). Without a vault autosave and versions are off.
    explicit Desk3(std::shared_ptr<document::Vault3> vault, DeskServices3 services = {}, QObject* parent = nullptr);
    // Over an exercise document: no vault, never writes a file.
    explicit Desk3(document::Opus exercise, DeskServices3 services = {}, QObject* parent = nullptr);
    ~Desk3() override;

    Desk3(const Desk3&) = delete;
    Desk3& operator=(const Desk3&) = delete;

    // `init(vault:)` and `init(exercise:)` as shared objects, for Edit menu targets.
    static std::shared_ptr<Desk3> make(std::shared_ptr<document::Vault3> vault, DeskServices3 services = {});
    static std::shared_ptr<Desk3> exercise(document::Opus exercise, DeskServices3 services = {});

    // ---- State (published fields notify only on a change) ----

    const document::ProjectSession3& session() const override { return session_; }
    frame::HistoryFeedback3& historyFeedback() noexcept { return historyFeedback_; }
    frame::PlaybackFeedback3& playbackFeedback() noexcept { return playbackFeedback_; }
    DeskPresentation3& presentation() noexcept { return presentation_; }
    const DeskPresentation3& presentation() const noexcept { return presentation_; }

    const std::optional<std::string>& playbackFailure() const noexcept { return playbackFailure_; }
    void setPlaybackFailure(std::optional<std::string> text);
    // Chinese-only status texts are stored as they are and shown through the label table (message form).
    const std::string& hint() const noexcept { return hint_; }
    void setHint(std::string text);
    // A hint that tells of the project as it stood at `revision` (a stored version): it holds only until
    // the project changes.
    void setHint(std::string text, const Uuid& revision);
    // The hint as the status row shows it: `stop()` leaves the hint as it was, so a playback state that no
    // longer holds ("Playing", "Connecting…" after a stop) reads as the row at rest, the initial hint; so
    // does a hint about a project state that has since changed (an edit, another project).
    std::string_view shownHint() const noexcept;
    // Set by every failing operation and by panels; the desk never clears it, the window does.
    std::string error() const override { return error_; }
    void setError(std::string text);
    bool playing() const noexcept { return playing_; }
    void setPlaying(bool playing);
    const ExportFile3& output() const noexcept { return output_; }
    void setOutput(ExportFile3 output);
    bool saving() const noexcept { return saving_; }
    void setSaving(bool saving);
    bool importing() const noexcept { return importing_; }
    void setImporting(bool importing);
    int rate() const noexcept { return rate_; }
    void setRate(int rate);
    int bits() const noexcept { return bits_; }
    void setBits(int bits);
    int wavTail() const noexcept { return wavTail_; }
    void setWavTail(int seconds);
    const std::string& meters() const noexcept { return meters_; }
    void setMeters(std::string text);
    int assetRoot() const noexcept { return assetRoot_; }
    void setAssetRoot(int root);
    int assetVelocity() const noexcept { return assetVelocity_; }
    void setAssetVelocity(int velocity);
    const std::vector<std::filesystem::path>& versions() const noexcept { return versions_; }
    void setVersions(std::vector<std::filesystem::path> versions);
    const std::map<std::string, std::int64_t>& storage() const noexcept { return storage_; }
    void setStorage(std::map<std::string, std::int64_t> storage);
    const std::optional<Selection3>& invitation() const noexcept { return invitation_; }
    void setInvitation(std::optional<Selection3> invitation);
    const std::optional<Candidate3>& incomingIdea() const noexcept { return incomingIdea_; }
    void setIncomingIdea(std::optional<Candidate3> idea);
    // The chosen output's unique id; empty plays on the system default. The next play request uses it.
    const std::string& device() const noexcept { return device_; }
    void setDevice(std::string device);

    // Plain fields other Parts set directly.
    Clock::time_point inviteDeadline = distantPast;
    // What the next file import is for: "project", "clip", "zone", "A" or "B".
    std::string kind = "project";
    // The name the file exporter suggests next.
    std::string filename;
    // What the writer of the pending export says of it, in the language it was made in (a MusicXML
    // score's left-out strokes); empty when it has nothing to say.
    std::string exportNotice;

    // The desk's own state, readable by the window and by tests.
    const std::shared_ptr<document::Vault3>& vault() const noexcept { return vault_; }
    bool startsFresh() const noexcept { return startsFresh_; }
    bool edited() const noexcept { return edited_; }
    const Uuid& generation() const noexcept { return generation_; }
    const std::optional<Bytes>& cache() const noexcept { return cache_; }
    const std::optional<Uuid>& replacement() const noexcept { return replacement_; }
    bool renderRunning() const noexcept { return render_.has_value(); }
    // The offline renderer the desk was given (the system's when none was), for views that render a
    // small project of their own, such as a note audition.
    const std::shared_ptr<DeskRenderer3>& renderer() const noexcept { return services_.renderer; }

    // ---- Accessors ----

    // Position of the focused track; 0 when the focus names no track.
    int index() const;
    // The bar that holds the cursor.
    int bar() const;
    double cursor() const noexcept { return session_.current().at; }
    // A sheet is shown, or the importer, or the exporter is up.
    bool modal() const override;
    int tab() const noexcept { return presentation_.tab(); }
    void setTab(int tab);
    std::optional<Sheet3> sheet() const noexcept { return presentation_.sheet(); }
    void setSheet(std::optional<Sheet3> sheet);

    // Focuses a track: no edit (no history step, no revision, no autosave), but the views hear it. The
    // id is not checked: a focus that names no track counts as the first track (`index` 0).
    void setFocus(const Uuid& track);
    // Stops, then moves the cursor to `beat` within [0, max(length − 1/3840, 0)]; not finite: 0. No edit.
    Q_INVOKABLE void seek(double beat);

    // ---- Commit path and history ----

    // Applies one edit to a copy of the session and only then to the desk. False, with playback going
    // on, when nothing changed. Throws the session's `OpusError`, and then nothing of the desk changes.
    bool commit(const document::ProjectSession3::Edit& edit);
    // These show a refusal in `error` instead of throwing.
    void install(document::Opus score, std::optional<document::StudioAction3> action = std::nullopt);
    // Replaces the track with the same id; nothing when there is none.
    void apply(const document::Part3& part);
    // A new track of catalogue instrument `instrument` after the focused one.
    Q_INVOKABLE void add(int instrument);
    // Inserts `part` after the focused track and focuses it when the project took it.
    void append(document::Part3 part);
    // Removes the focused track (never the last one) and the sidechains keyed to it, in one step.
    Q_INVOKABLE void drop();
    void setLoop(std::optional<BarLoop3> loop);
    Q_INVOKABLE void history(bool forward) override;
    // In the interface language at the moment of the call.
    std::string undoTitle() const override;
    std::string redoTitle() const override;
    Q_INVOKABLE QString undoTitleValue() const { return QString::fromStdString(undoTitle()); }
    Q_INVOKABLE QString redoTitleValue() const { return QString::fromStdString(redoTitle()); }
    // Installs an idea made from the current document and heard by the user (tag `proposal`); otherwise
    // throws `OpusError` asking to audition it again, and nothing changes.
    void adopt(const Candidate3& candidate, std::string_view auditioned);
    Q_INVOKABLE void closeInvitation();
    // A request of an invited local agent, "studioProposalContext" or "studioPropose", through live control
    // in a proposals-only session; the reply object. Throws `Failure::invalid()` when no open invitation
    // admits it, and the proposal's and the candidate's refusals. An accepted proposal becomes
    // `incomingIdea`.
    json::Value proposeRemote(const json::Value& request);

    // ---- Bounce, playback and metering ----

    // "play", "stem", "wav", "meter" render the project in the background; any other kind delivers the
    // export bytes of that kind. Returns at once.
    void bounce(std::string_view kind);
    Q_INVOKABLE void bounceKind(const QString& kind) { bounce(std::string_view(kind.toStdString())); }
    // Ends playback and any render; every late result of what ran before is dropped.
    Q_INVOKABLE void stop();
    // Plays a rendered WAV from the cursor.
    void play(Bytes wav);
    // Names an export and hands it to the window's exporter (`filename`, `output`, `saving`), with what its
    // writer says of it.
    void exportFile(Bytes data, std::string_view kind, std::string_view title, std::string_view suffix,
                    std::string notice = {});
    // The pending export's default file name.
    Q_INVOKABLE QString filenameValue() const { return QString::fromStdString(filename); }

    // "html" for "staff", "number", "tab"; "wav" for "stem"; the kind otherwise.
    static std::string exportExtension(std::string_view kind);
    // The first max(63 − |suffix|, 1) characters of the title, "-", the first 62 of the suffix, every "/"
    // as "-", then "." and `extension`. Characters are grapheme clusters.
    static std::string exportFilename(std::string_view title, std::string_view suffix, std::string_view extension);
    // "%.1f LUFS   ·   %.2f dBTP", whatever the locale.
    static std::string metersLine(double lufs, double peakDB);

    // ---- Start-up, saving, loading and replacing ----

    // Stores the project: a version, an immediate autosave, one started now as the desk is left, or one
    // 0.55 s from now that a newer request replaces. False without a vault, or for an autosave with
    // nothing edited. `completion` runs on the main thread with the outcome.
    bool save(bool version, bool now, bool leavingDesk, std::function<void(bool)> completion = {});
    Q_INVOKABLE void updateStorage();
    // Replaces the open project once the current one is stored as a version; the last request wins.
    void replaceProject(document::Opus document);
    // The built-in production demo from the desk's services; throws when it cannot be built.
    document::Opus demo() const { return services_.demo(); }
    // A copy of `piece` under a new document id, when the project is still the one the piece was offered
    // for (`expected` is that `controlRevision`).
    void openPracticeCopy(document::Opus piece, std::optional<Uuid> expected);
    // Opens a project file ("project") or imports audio as `kind` says. A pattern file or an ABC tune is
    // read by a script, on a thread of its own: the result replaces the project when it arrives.
    void load(const std::filesystem::path& url);
    Q_INVOKABLE void loadPath(const QString& path) { load(std::filesystem::path(path.toStdString())); }
    // Whether a file opened by `load` is still being read.
    bool opening() const noexcept { return opening_.has_value(); }

    // ---- Values for the views ----

    frame::HistoryFeedback3* historyFeedbackObject() noexcept { return &historyFeedback_; }
    frame::PlaybackFeedback3* playbackFeedbackObject() noexcept { return &playbackFeedback_; }
    DeskPresentation3* presentationObject() noexcept { return &presentation_; }
    QString controlRevisionText() const { return QString::fromStdString(session_.controlRevision().text()); }
    QString scoreRevisionText() const { return QString::fromStdString(session_.scoreRevision().text()); }
    QVariant playbackFailureValue() const;
    QString hintValue() const { return QString::fromStdString(hint_); }
    void setHintValue(const QString& text) { setHint(text.toStdString()); }
    QString errorValue() const { return QString::fromStdString(error_); }
    void setErrorValue(const QString& text) { setError(text.toStdString()); }
    QString outputFormatValue() const;
    QString metersValue() const { return QString::fromStdString(meters_); }
    QStringList versionsValue() const;
    QVariantMap storageValue() const;
    QVariant invitationValue() const;
    QVariant incomingIdeaValue() const;
    QString deviceValue() const { return QString::fromStdString(device_); }
    void setDeviceValue(const QString& device) { setDevice(device.toStdString()); }
    QString sheetValue() const { return presentation_.sheetValue(); }
    void setSheetValue(const QString& identifier) { setSheet(parseSheet3(identifier.toStdString())); }

signals:
    // Every `stop()` sends it, synchronously, before anything else; open panels stop their previews.
    void stopAudition();

    void sessionChanged();
    void playbackFailureChanged();
    void hintChanged();
    void errorChanged();
    void playingChanged();
    void outputChanged();
    void savingChanged();
    void importingChanged();
    void rateChanged();
    void bitsChanged();
    void wavTailChanged();
    void metersChanged();
    void assetRootChanged();
    void assetVelocityChanged();
    void versionsChanged();
    void storageChanged();
    void invitationChanged();
    void incomingIdeaChanged();
    void deviceChanged();
    void tabChanged();
    void sheetChanged();
    void modalChanged();

private:
    // Tests hold an edit group open on the session through it; nothing else reaches the session's groups.
    friend struct testing::EditGroupSeam;
    // The render, playback and export work; defined with it.
    struct Bounce;
    // Start-up, vault, loading and replacing; defined with it.
    struct Storage;

    // Fields every initialiser starts from, over `document`.
    Desk3(document::Opus document, std::shared_ptr<document::Vault3> vault, DeskServices3 services, QObject* parent);
    // Start-up steps 2 to 7, run by the vault constructor (with or without a vault): read the last
    // session, pick the document, set the hint or error and the versions.
    void restore();

    // Replaces the session and lets the views know.
    void setSession(document::ProjectSession3 session);
    // Writes the cursor straight into the session: no edit. Not finite: 0.
    void writeCursor(double beat);
    // Drops a stem's reading once the focus leaves the stem's track.
    void keepMetersWithFocus();
    // `install` that tells whether the project took the document.
    bool installed(document::Opus score, std::optional<document::StudioAction3> action);
    void watchModal();
    // Lets go of a player the start check gave up on, off the main thread (see `retired_`).
    void retire(std::unique_ptr<DeskPlayer3> player);

    document::ProjectSession3 session_;
    frame::HistoryFeedback3 historyFeedback_;
    frame::PlaybackFeedback3 playbackFeedback_;
    DeskPresentation3 presentation_;
    std::optional<std::string> playbackFailure_;
    std::string hint_{initialHint};
    std::optional<Uuid> hintRevision_;  // the score revision `hint_` tells of, when it tells of one
    std::string error_;
    bool playing_ = false;
    ExportFile3 output_;
    bool saving_ = false;
    bool importing_ = false;
    int rate_ = 48000;
    int bits_ = 24;
    int wavTail_ = 0;
    std::string meters_{unmeasured};
    std::optional<Uuid> metersTrack_;  // the track a stem's reading in `meters_` belongs to
    int assetRoot_ = 60;
    int assetVelocity_ = 127;
    std::vector<std::filesystem::path> versions_;
    std::map<std::string, std::int64_t> storage_;
    std::optional<Selection3> invitation_;
    std::optional<Candidate3> incomingIdea_;
    std::string device_;
    bool modal_ = false;  // last value announced by `modalChanged`

    // Set when the debounced autosave waiting for its time is cancelled; the work checks it before it
    // stores. None when no autosave waits.
    std::shared_ptr<std::atomic<bool>> pending_;
    std::shared_ptr<document::Vault3> vault_;
    bool startsFresh_ = false;
    bool edited_ = false;
    // Stops the running render; none when none runs.
    std::optional<std::stop_source> render_;
    // Every render thread not yet known to be done: the desk never waits for a render while it lives,
    // but it stops and joins them when it goes, so none outlives it into the process's end.
    struct RenderWorker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<RenderWorker> renders_;
    Uuid generation_ = Uuid::make();
    std::optional<Bytes> cache_;
    DeskServices3 services_;
    std::unique_ptr<DeskPlayer3> player_;
    // Where silent players end: one may still be busy in the call that made it silent, and its
    // destructor waits for that call, which must not freeze the window. Made at the first need.
    std::unique_ptr<SerialQueue> retired_;
    std::optional<Uuid> replacement_;
    void openAside(Bytes data, std::string ext);
    // The file being opened off the main thread (its readers run scripts); the last request wins.
    std::optional<Uuid> opening_;
};

}  // namespace quillmar::desk
