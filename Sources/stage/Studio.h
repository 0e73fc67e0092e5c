#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Bytes.h"
#include "core/CommandHistory3.h"
#include "core/SerialQueue.h"
#include "core/Song.h"
#include "core/Uuid.h"
#include "desk/ExportFile3.h"
#include "devices/CaptureLease3.h"
#include "document/StudioAction3.h"
#include "engine/Audio.h"
#include "frame/Feedback3.h"
#include "frame/Studio.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/Folders.h"
#include "stage/PerformanceTake3.h"
#include "stage/Practice3.h"
#include "strings/StageStrings3.h"
#include "strings/StringStage3.h"
#include "strings/Zone.h"

class QTimer;

namespace quillmar::platform {
class AudioPlayer;
}
namespace quillmar::desk {
class Desk3;
}
namespace quillmar::devices {
class Keyboard3;
}

namespace quillmar::stage {

using strings::StageStrings3;
using strings::StringPick3;

// Records the microphone into a 44.1 kHz mono 16-bit WAV file for a voice take. Made on a file that
// does not exist yet; the stage deletes the file when the take ends.
class MicrophoneRecorder {
public:
    virtual ~MicrophoneRecorder() = default;
    // Gets the input ready; throws `Failure` when it cannot.
    virtual void prepare() = 0;
    // The device clock now, in seconds on the host's monotonic clock.
    virtual double deviceTime() const = 0;
    // Records from device time `at` for `seconds`; throws `Failure` when it refuses.
    virtual void record(double at, double seconds) = 0;
    // Ends the recording and completes the file.
    virtual void stop() = 0;
};

// Makes the recorder on `file`; throws `Failure` (with the platform's words) when it cannot.
using MicrophoneFactory = std::function<std::unique_ptr<MicrophoneRecorder>(const std::filesystem::path& file)>;

// The default input of the sound server, recorded into `file` (created owner-only; never an existing
// file). Throws `Failure` when the file or the input stream cannot be made.
std::unique_ptr<MicrophoneRecorder> openMicrophone(const std::filesystem::path& file, platform::AudioSystem& system);

// Seconds on the host's monotonic clock: the time base of live notes, MIDI stamps and playback feedback.
double hostSeconds() noexcept;

// What the stage runs on besides its own state; tests replace each part.
struct StageEnvironment {
    // The sound server of the live engine; the process-wide one when null.
    platform::AudioSystem* audio = nullptr;
    // Whether `start` runs the 14 ms timer; without it the caller drives `tick()`.
    bool timer = true;
    // Media time in seconds; `hostSeconds` when empty.
    std::function<double()> mediaTime;
    // Where the audio-ownership lock lives; `CaptureLease3::standardDirectory()` when empty.
    std::filesystem::path ownershipFolder;
    // The microphone of a voice take; the default input of the sound server when empty.
    MicrophoneFactory microphone;
};

// The app-wide stage model: the song on the stage, the selected track and bar, the transport and its
// clock, live playing, takes, the genre workspaces and the stage's own undo history. Main thread only.
class Studio final : public frame::Studio, public strings::StringStage3 {
    Q_OBJECT
    Q_PROPERTY(std::optional<quillmar::stage::PerformanceTake3> lastTake READ lastTake WRITE setLastTake NOTIFY
                   lastTakeChanged)
    Q_PROPERTY(bool agentEnabled READ agentEnabled WRITE setAgentEnabled NOTIFY agentEnabledChanged)
    Q_PROPERTY(bool showBoard READ showBoard WRITE setShowBoard NOTIFY showBoardChanged)
    Q_PROPERTY(quillmar::Song song READ song WRITE setSong NOTIFY songChanged)
    Q_PROPERTY(int track READ track WRITE setTrack NOTIFY trackChanged)
    Q_PROPERTY(int bar READ bar WRITE setBar NOTIFY barChanged)
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)
    Q_PROPERTY(bool silent READ silent WRITE setSilent NOTIFY silentChanged)
    Q_PROPERTY(bool full READ full WRITE setFull NOTIFY fullChanged)
    Q_PROPERTY(bool fold READ fold WRITE setFold NOTIFY foldChanged)
    Q_PROPERTY(bool enMode READ enMode WRITE setEnMode NOTIFY enModeChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool rec READ rec WRITE setRec NOTIFY recChanged)
    Q_PROPERTY(bool metro READ metro WRITE setMetro NOTIFY metroChanged)
    Q_PROPERTY(double pos READ pos WRITE setPos NOTIFY posChanged)
    Q_PROPERTY(bool follow READ follow WRITE setFollow NOTIFY followChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(std::optional<bool> split READ split WRITE setSplit NOTIFY splitChanged)
    Q_PROPERTY(int oct READ oct WRITE setOct NOTIFY octChanged)
    Q_PROPERTY(int velocity READ velocity WRITE setVelocity NOTIFY velocityChanged)
    Q_PROPERTY(bool sustain READ sustain WRITE setSustain NOTIFY sustainChanged)
    Q_PROPERTY(bool magnify READ magnify WRITE setMagnify NOTIFY magnifyChanged)
    Q_PROPERTY(bool strum READ strum WRITE setStrum NOTIFY strumChanged)
    Q_PROPERTY(bool strings READ strings WRITE setStrings NOTIFY stringsChanged)
    Q_PROPERTY(int fret READ fret WRITE setFret NOTIFY fretChanged)
    Q_PROPERTY(std::vector<int> shape READ shape WRITE setShape NOTIFY shapeChanged)
    Q_PROPERTY(std::map<std::int64_t, quillmar::Note> held READ held WRITE setHeld NOTIFY heldChanged)
    Q_PROPERTY(std::shared_ptr<quillmar::stage::Practice3> practice READ practice WRITE setPractice NOTIFY
                   practiceChanged)
    Q_PROPERTY(std::set<std::int64_t> midiPedals READ midiPedals WRITE setMidiPedals NOTIFY midiPedalsChanged)
    Q_PROPERTY(QString sheet READ sheetText WRITE setSheetText NOTIFY sheetChanged)
    Q_PROPERTY(QString alert READ alertText WRITE setAlertText NOTIFY alertChanged)
    Q_PROPERTY(QString notice READ noticeText WRITE setNoticeText NOTIFY noticeChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(bool opening READ opening WRITE setOpening NOTIFY openingChanged)
    Q_PROPERTY(bool exporting READ exporting WRITE setExporting NOTIFY exportingChanged)
    Q_PROPERTY(QString draft READ draftText WRITE setDraftText NOTIFY draftChanged)
    Q_PROPERTY(quillmar::Note edit READ edit WRITE setEdit NOTIFY editChanged)
    Q_PROPERTY(quillmar::desk::ExportFile3 file READ file WRITE setFile NOTIFY fileChanged)
    Q_PROPERTY(QString filename READ filenameText WRITE setFilenameText NOTIFY filenameChanged)
    Q_PROPERTY(std::vector<quillmar::Note> analysis READ analysis WRITE setAnalysis NOTIFY analysisChanged)
    Q_PROPERTY(std::optional<quillmar::Bytes> input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(double offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(int span READ span WRITE setSpan NOTIFY spanChanged)
    Q_PROPERTY(bool stageHistoryAvailable READ stageHistoryAvailable NOTIFY stageChanged)
    Q_PROPERTY(QString undoTitle READ undoTitleText NOTIFY stageChanged)
    Q_PROPERTY(QString redoTitle READ redoTitleText NOTIFY stageChanged)
    Q_PROPERTY(QString audition READ auditionText NOTIFY stageChanged)
    Q_PROPERTY(int auditionTrack READ auditionTrack NOTIFY stageChanged)

public:
    // One recorded stage state of the undo history.
    struct StageStep {
        Song song;
        std::int64_t track = 0;
        std::int64_t bar = 0;
        std::optional<PerformanceTake3> take;
        Uuid takeGeneration;
        Uuid revision;

        friend bool operator==(const StageStep&, const StageStep&) = default;
    };
    using History = CommandHistory3<StageStep, document::StudioAction3>;

    // The parked state of the genre that is not on the stage.
    struct Workspace {
        Song song;
        std::int64_t track = 0;
        std::int64_t bar = 0;
        History history = emptyHistory();
        bool dirty = false;
    };

    // The song, track and undo history shown before an instrument audition, and the instrument it added.
    struct AuditionBase {
        Song song;
        std::int64_t track = 0;
        History history = emptyHistory();
        std::int64_t instrument = 0;
    };

    using Environment = StageEnvironment;

    static constexpr double rate = 44'100;
    static constexpr double tickInterval = 0.014;
    static constexpr std::int64_t lookAhead = 5'072;
    static constexpr std::int64_t pickLateness = 4'410;
    static constexpr std::int64_t drumLateness = 1'000;
    static constexpr double resync = 0.18;
    static constexpr std::int64_t clickFrames = 4'000;
    static constexpr double playbackLead = 0.045;
    static constexpr double voiceLead = 0.32;
    static constexpr double recordingLeadExtra = 0.08;
    static constexpr std::int64_t minTempo = 50;
    static constexpr std::int64_t maxTempo = 210;
    static constexpr std::int64_t voiceVelocity = 112;
    static constexpr std::size_t eventCap = 16'384;
    static constexpr std::int64_t historyLimit = 40;
    // Live playing: a live voice starts this long (620 s) and its release cuts it short.
    static constexpr std::int64_t liveFrames = 27'342'000;
    static constexpr std::int64_t ringTail = 37'485;     // 0.85 s of ringing strings
    static constexpr std::int64_t pedalTail = 132'300;   // 3 s under the sustain pedal
    static constexpr std::int64_t guqinIndex3 = strings::guqinIndex3;

    // With `restore` the last stage comes back; no folder means "Quillmar-Oxbline3" in the user's data
    // folder. Never fails: an unreadable stage shows an alert.
    Studio(bool restore, std::optional<std::filesystem::path> stageFolder, platform::Defaults& preferences,
           Environment environment = {}, QObject* parent = nullptr);
    ~Studio() override;

    static History emptyHistory();

    // ---- Published state ----------------------------------------------------------------------------
    const std::optional<PerformanceTake3>& lastTake() const noexcept { return lastTake_; }
    // The microphone recorder of a voice take in progress, if any (read-only: the stage owns it).
    const MicrophoneRecorder* recorder() const noexcept { return recorder_.get(); }
    void setLastTake(std::optional<PerformanceTake3> take);
    bool producing() const override { return producing_; }
    void setProducing(bool producing) override;
    bool agentEnabled() const noexcept { return agentEnabled_; }
    void setAgentEnabled(bool value);
    bool showBoard() const noexcept { return showBoard_; }
    void setShowBoard(bool value);
    const Song& song() const noexcept { return song_; }
    // Stores the song, tells observers, then renews the revision and updates the live mixer as needed.
    void setSong(Song song);
    int track() const noexcept override { return track_; }
    void setTrack(int value);
    int bar() const noexcept { return bar_; }
    void setBar(int value);
    int mode() const noexcept { return mode_; }
    void setMode(int value);
    int page() const noexcept { return page_; }
    void setPage(int value);
    bool dirty() const noexcept { return dirty_; }
    void setDirty(bool value);
    bool silent() const noexcept { return silent_; }
    void setSilent(bool value);
    bool full() const noexcept { return full_; }
    void setFull(bool value);
    bool fold() const noexcept { return fold_; }
    void setFold(bool value);
    // Reads and writes the interface's one language switch (StudioLanguage), so the two never disagree.
    bool enMode() const noexcept override { return enMode_; }
    void setEnMode(bool value);
    bool running() const noexcept { return running_; }
    void setRunning(bool value);
    bool rec() const noexcept { return rec_; }
    void setRec(bool value);
    bool metro() const noexcept { return metro_; }
    void setMetro(bool value);
    double pos() const noexcept { return pos_; }
    void setPos(double value);
    bool follow() const noexcept { return follow_; }
    void setFollow(bool value);
    double zoom() const noexcept { return zoom_; }
    void setZoom(double value);
    std::optional<bool> split() const noexcept { return split_; }
    void setSplit(std::optional<bool> value);
    int oct() const override { return oct_; }
    void setOct(int value);
    int velocity() const noexcept { return velocity_; }
    void setVelocity(int value);
    bool sustain() const noexcept { return sustain_; }
    void setSustain(bool value);
    bool magnify() const noexcept { return magnify_; }
    void setMagnify(bool value);
    bool strum() const noexcept { return strum_; }
    void setStrum(bool value);
    bool strings() const noexcept { return strings_; }
    void setStrings(bool value);
    int fret() const noexcept { return fret_; }
    void setFret(int value);
    const std::vector<int>& shape() const noexcept { return shape_; }
    void setShape(std::vector<int> value);
    // Live notes now sounding, by the key of the gesture that started them.
    const std::map<std::int64_t, Note>& held() const noexcept { return held_; }
    void setHeld(std::map<std::int64_t, Note> value);
    StageStrings3& stageStrings() noexcept override { return stageStrings_; }
    const std::shared_ptr<Practice3>& practice() const noexcept { return practice_; }
    void setPractice(std::shared_ptr<Practice3> value);
    const std::set<std::int64_t>& midiPedals() const noexcept { return midiPedals_; }
    void setMidiPedals(std::set<std::int64_t> value);
    const std::string& sheet() const noexcept { return sheet_; }
    void setSheet(std::string value);
    const std::string& alert() const noexcept { return alert_; }
    void setAlert(std::string value);
    const std::string& notice() const noexcept { return notice_; }
    void setNotice(std::string value);
    bool busy() const noexcept { return busy_; }
    void setBusy(bool value);
    bool opening() const noexcept { return opening_; }
    void setOpening(bool value);
    bool exporting() const noexcept { return exporting_; }
    void setExporting(bool value);
    const std::string& draft() const noexcept { return draft_; }
    void setDraft(std::string value);
    const Note& edit() const noexcept { return edit_; }
    void setEdit(Note value);
    // The file an export waits to save.
    const desk::ExportFile3& file() const noexcept { return file_; }
    void setFile(desk::ExportFile3 value);
    const std::string& filename() const noexcept { return filename_; }
    void setFilename(std::string value);
    const std::vector<Note>& analysis() const noexcept { return analysis_; }
    void setAnalysis(std::vector<Note> value);
    const std::optional<Bytes>& input() const noexcept { return input_; }
    // The input and the name of the file it was read from (none for the song's voice), set together so
    // the transcription never names one file while it holds another's audio.
    void setInput(std::optional<Bytes> value, std::string fileName = {});
    const std::string& inputName() const noexcept { return inputName_; }
    double offset() const noexcept { return offset_; }
    void setOffset(double value);
    int span() const noexcept { return span_; }
    void setSpan(int value);

    // The same texts for QML.
    QString sheetText() const { return QString::fromStdString(sheet_); }
    void setSheetText(const QString& value) { setSheet(value.toStdString()); }
    QString alertText() const { return QString::fromStdString(alert_); }
    void setAlertText(const QString& value) { setAlert(value.toStdString()); }
    QString noticeText() const { return QString::fromStdString(notice_); }
    void setNoticeText(const QString& value) { setNotice(value.toStdString()); }
    QString draftText() const { return QString::fromStdString(draft_); }
    void setDraftText(const QString& value) { setDraft(value.toStdString()); }
    QString filenameText() const { return QString::fromStdString(filename_); }
    void setFilenameText(const QString& value) { setFilename(value.toStdString()); }
    QString undoTitleText() const { return QString::fromStdString(undoTitle()); }
    QString redoTitleText() const { return QString::fromStdString(redoTitle()); }
    // What the stage says while an instrument is only auditioned; empty otherwise.
    std::string audition() const;
    QString auditionText() const { return QString::fromStdString(audition()); }
    // The instrument only auditioned on the stage, -1 when none is.
    int auditionTrack() const { return auditionBase_ ? static_cast<int>(auditionBase_->instrument) : -1; }

    // ---- Plain state --------------------------------------------------------------------------------
    // The project desk, held weakly; the window root sets it.
    std::shared_ptr<desk::Desk3> desk() const { return desk_.lock(); }
    void setDesk(std::weak_ptr<desk::Desk3> desk) { desk_ = std::move(desk); }
    engine::Audio& audio() noexcept { return *audio_; }
    frame::HistoryFeedback3& historyFeedback() noexcept { return historyFeedback_; }
    frame::PlaybackFeedback3& playbackFeedback() override { return playbackFeedback_; }
    const History& history() const noexcept { return history_; }
    const Uuid& takeGeneration() const noexcept { return takeGeneration_; }
    const std::vector<float>& mic() const noexcept { return *mic_; }
    Uuid stageRevision() const override { return stageRevision_; }
    const std::optional<AuditionBase>& auditionBase() const noexcept { return auditionBase_; }
    const std::filesystem::path& stageFolder() const noexcept { return stageFolder_; }
    bool recoveryEnabled() const noexcept { return recoveryEnabled_; }
    SerialQueue& stageIO() noexcept { return stageIO_; }
    const std::map<Genre, Workspace>& workspaces() const noexcept { return workspaces_; }
    // The notes of the current recording pass.
    const std::vector<Note>& recorded() const noexcept { return recorded_; }
    // The current run: step 0's engine frame, the first step after it, its notes in sounding order.
    std::int64_t origin() const noexcept { return origin_; }
    std::int64_t limit() const noexcept { return limit_; }
    const std::vector<Note>& queue() const noexcept { return queue_; }
    bool timerActive() const noexcept;
    std::int64_t micBar() const noexcept { return micBar_; }
    // The bar where the current recording's take starts; before it the count-in runs.
    std::int64_t queueStart() const noexcept { return queueStart_; }
    const std::optional<Uuid>& voiceRequest() const noexcept { return voiceRequest_; }
    // Input option of the performance desk, the piano roll and the transcription view.
    bool inputMode() const noexcept { return inputMode_; }
    void setInputMode(bool value) noexcept { inputMode_ = value; }
    // The player of the transcription source preview, which `stop` stops; none clears it. A player being
    // replaced is stopped first.
    platform::AudioPlayer* preview() const noexcept { return preview_.get(); }
    void setPreview(std::unique_ptr<platform::AudioPlayer> player);

    // ---- Selection and time -------------------------------------------------------------------------
    // Selects a track and a bar; ends practice, held notes and string motion first.
    void select(std::int64_t track, std::int64_t bar);
    // The engine frame at which a note of the current run sounds.
    std::int64_t frameOf(const Note& note) const;
    // The engine frame of step `step` in the current run.
    std::int64_t frameOfStep(std::int64_t step) const;

    // ---- Transport ----------------------------------------------------------------------------------
    // Starts a run from the selected bar: playing, recording, a hall audition, or a loop's restart.
    void start(bool record, bool audition, bool looping);
    // One step of the transport: hands the engine every note and click due within the look-ahead.
    void tick() override;
    // Ends the run: finishes a recording (and its voice take) and resets the engine.
    void stop(bool checkpoint, bool restartingLoop);
    // One metronome click at a step of the current run.
    void click(std::int64_t step);
    // The song's loop flag and bar range (the current range when none is given), as one undo step.
    void setStageLoop(bool on, std::optional<std::pair<std::int64_t, std::int64_t>> range = std::nullopt);
    // The song's tempo, clamped to 50 … 210 BPM, as one undo step.
    void setStageTempo(std::int64_t bpm);

    // ---- Undo ---------------------------------------------------------------------------------------
    StageStep currentStep() const;
    // Records the present state before a change, under `action` (under `recording` while recording,
    // once per pass).
    void snapshot(document::StudioAction3 action);
    // The same under the label of the open panel.
    void snapshot();
    bool stageHistoryAvailable() const override;
    std::optional<document::StudioAction3> stageUndoAction() const override { return history_.undoAction(); }
    std::optional<document::StudioAction3> stageRedoAction() const override { return history_.redoAction(); }
    std::string undoTitle() const override;
    std::string redoTitle() const override;
    // Redo (forward) or undo one stage step.
    void moveHistory(bool forward) override;

    // ---- Live playing ---------------------------------------------------------------------------------
    // Plays a live note from the screen, the piano roll, the computer keyboard or the live-control socket
    // under `key` (0 and up: surfaces and the socket; negative: the computer keyboard). `position` is where
    // the key or pad was struck, 0 (top) to 1; `pitch` is a drum piece on the drums.
    void hit(std::int64_t key, std::int64_t pitch, double position, std::optional<std::int64_t> string = std::nullopt,
             std::optional<std::int64_t> fret = std::nullopt, std::optional<StringPick3> contact = std::nullopt) override;
    // Ends the live note held under `key`, if any.
    void release(std::int64_t key) override;
    // A pluck from a string board under `key`: a plain pluck, or a brush (and the guqin's open string)
    // sounding the pitch another contact fingers on that string, whose own sound is then cut.
    void pickString(std::int64_t key, const strings::Zone& zone, const StringPick3& pick) override;
    // Seconds on the media clock: the environment's clock, else the host's monotonic one.
    double mediaTime() const override;
    // Completes a live note while recording: its length from now plus `tail` frames, then into the song.
    void finishRecording(const Note& note, std::int64_t tail);
    // Ends the notes held by MIDI and forgets the pedals.
    void releaseMIDI();
    // Routes the keyboard's live messages to the stage; the keyboard stops sounding notes itself.
    void bindPerformanceMIDI(devices::Keyboard3& keyboard);
    // Whether MIDI may play on the stage now.
    bool acceptsPerformanceMIDI() const;
    void recheckAcceptance();
    // Whether a practice session may start now.
    bool readyForPractice() const;
    // Keys of MIDI notes let go while their channel's pedal was down.
    const std::set<std::int64_t>& sustainedMIDI() const noexcept { return sustainedMIDI_; }

    // ---- Shared with live playing, practice and files -------------------------------------------------
    // Ends every held live note.
    void releaseAll();
    // Stops any phrase playback and held notes; with `exit` the game closes and the song's room and
    // guitar bus sound again.
    void pausePractice(bool exit);

    // ---- Ear practice -----------------------------------------------------------------------------------
    // Changes the open game in place and republishes it: the one way the game changes after it opened.
    void updatePractice(const std::function<void(Practice3&)>& change);
    // Opens a new game on the piano when the stage is idle on track 0 in mode 0.
    void openPractice();
    // Leaves the game, unless an unexported ending would be lost and `discardEnding` is false; a game
    // opened from the studio window goes back there.
    void closePractice(bool discardEnding);
    // Starts the engine and plays the original phrase or the learner's answer with the beat followed.
    void hearPhrase(Practice3::Playback version);
    // Schedules the notes of a version and the timer that follows them.
    void queuePhrase(Practice3::Playback version);
    // Renders the answer as MIDI and offers it for saving.
    void exportAnswer();
    // Starts the engine and sounds one piano key, played into the game as an answer when asked.
    void previewKey(std::int64_t pitch, bool answer);
    // Sounds one piano key now and, with `answer`, plays it into the game as accessible input at `at`.
    void auditionKey(std::int64_t pitch, bool answer, std::uint64_t at);
    // Frames per beat of the phrase: 80 BPM, or 60 when slow.
    static std::int64_t phraseBeatFrames(bool slow) noexcept { return slow ? 44'100 : 33'075; }
    static constexpr std::int64_t keyFrames = 12'348;
    // Puts a genre's stored performance on the stage; true when one was installed. Throws when the
    // stored files cannot be read.
    bool restoreStage(Genre genre);

    // ---- Takes ----------------------------------------------------------------------------------------
    // Inserts `lastTake` into the desk's project at `beat` as one project edit. Throws `OpusError` when
    // the take `id` or the project revision `revision` is no longer current, or the project refuses it.
    void insertTake(const Uuid& id, const Uuid& revision, double beat);
    // The record button on the voice track: asks for the microphone, then records a voice take.
    void voiceRecord();

    // ---- Auditions and exports -------------------------------------------------------------------------
    // A strum through `rig`, or through the song's own rig, over whatever plays.
    void auditionRig(std::optional<GuitarRig> rig);
    // Plays the song from `bar` (kept inside the song) with the hall preview on.
    void auditionHall(std::int64_t bar);
    // A short phrase of catalogue instrument `index`, with `voice` as the piano voice when given.
    void auditionInstrument(std::int64_t index, std::optional<PianoVoice> voice);
    // Encodes the stage song as "wav", "mid" or JSON in the background; then `file` and `exporting`.
    void output(const std::string& format, std::optional<std::int64_t> track);
    // Shows the instrument stage on catalogue instrument `index`, switching the track on as an audition.
    void openInstruments(std::int64_t index);
    // Puts a script's song on the stage as one undo step, then plays it when asked. An undecodable
    // recording shows its error and changes nothing.
    void applyScript(Song song, bool play);
    // Leaves the stage for the production desk once the performance is safe.
    void returnToStudio();
    // Opens ear practice on the stage's piano from the studio window (or its learning centre), remembering
    // where to return.
    void openPianoPractice(bool fromLearning);
    // Puts an opened song on the stage as one undo step (also across genres); throws, changing nothing,
    // when the song cannot be installed.
    void replacePerformance(Song song);

    // ---- Stage files and genre workspaces -------------------------------------------------------------
    // The genre's saved performance, or with `recovery` its recovery draft, in the stage folder.
    std::filesystem::path sessionURL(Genre genre, bool recovery) const;
    // Writes the song as its genre's saved performance or draft; runs on `stageIO` (waiting for it when
    // called elsewhere). A draft of a revision already written is skipped. Throws when writing fails.
    void writeStage(const Song& song, const Uuid& revision, bool recovery);
    // Saves the stage song of the current genre, waiting for the write.
    void save();
    // Shows a failed stage write.
    void stageFailure(const std::exception& error);
    // Puts a song on the stage with a new empty history; the other genre's stage is parked. Throws,
    // changing nothing, when the song's recording cannot be decoded.
    void install(Song song);
    // Brings another genre onto the stage: its parked workspace, else its files, else its demo song.
    void switchGenre(Genre genre);
    // The display name of section `i` of the stage song.
    std::string sectionName(std::size_t i) const;
    // Stops and protects the performance before the performance desk is left (or the app goes to the
    // background); true when the caller may go on. Defined with the stage files (StageFiles.cpp).
    bool finishPerformance(bool leaving);

signals:
    void lastTakeChanged();
    void agentEnabledChanged();
    void showBoardChanged();
    void songChanged();
    void trackChanged();
    void barChanged();
    void modeChanged();
    void pageChanged();
    void dirtyChanged();
    void silentChanged();
    void fullChanged();
    void foldChanged();
    void enModeChanged();
    void runningChanged();
    void recChanged();
    void metroChanged();
    void posChanged();
    void followChanged();
    void zoomChanged();
    void splitChanged();
    void velocityChanged();
    void sustainChanged();
    void magnifyChanged();
    void strumChanged();
    void stringsChanged();
    void fretChanged();
    void shapeChanged();
    void heldChanged();
    // The voice take in `mic()` was replaced; sent after the song of the same change has notified.
    void micChanged();
    // `acceptsPerformanceMIDI()` may have changed.
    void acceptsPerformanceMIDIChanged();
    void practiceChanged();
    void midiPedalsChanged();
    void sheetChanged();
    void alertChanged();
    void noticeChanged();
    void busyChanged();
    void openingChanged();
    void exportingChanged();
    void draftChanged();
    void editChanged();
    void fileChanged();
    void filenameChanged();
    void analysisChanged();
    void inputChanged();
    void offsetChanged();
    void spanChanged();

private:
    void followLanguage(bool value);
    double stepSeconds() const { return 15.0 / double(song_.bpm); }
    std::int64_t counterNow() const;
    // The song's loop range, kept inside its bars.
    std::pair<std::int64_t, std::int64_t> loopRange() const;
    bool audibleNow(std::int64_t t) const;
    void songDidChange(const Song& old);
    void finishVoiceTake();
    std::string describe(const std::exception& error) const;
    std::filesystem::path microphoneFile();
    void checkpointRecording();
    void historyChanged() { emit stageChanged(); }
    void strike(std::int64_t key, std::int64_t pitch, std::int64_t velocity, std::optional<std::int64_t> string,
                std::optional<std::int64_t> fret, Practice3::Input input, std::uint64_t at,
                std::optional<StringPick3> contact);
    void performanceMIDI(std::uint64_t time, int kind, int channel, int data1, int data2);

    // Published.
    std::optional<PerformanceTake3> lastTake_;
    std::vector<Note> recorded_;
    bool producing_ = true;
    bool accepting_ = false;  // the last published acceptsPerformanceMIDI()
    std::weak_ptr<desk::Desk3> desk_;
    bool agentEnabled_ = false;
    bool showBoard_ = true;
    Song song_;
    int track_ = 1;
    int bar_ = 0;
    int mode_ = 0;
    int page_ = 0;
    bool dirty_ = false;
    bool silent_ = false;
    bool full_ = false;
    bool fold_ = false;
    bool enMode_ = false;
    bool running_ = false;
    bool rec_ = false;
    bool metro_ = false;
    double pos_ = 0;
    bool follow_ = true;
    double zoom_ = 1.0;
    std::optional<bool> split_;
    int oct_ = 2;
    int velocity_ = 96;
    bool sustain_ = false;
    bool magnify_ = false;
    bool strum_ = false;
    bool strings_ = true;
    int fret_ = 0;
    std::vector<int> shape_{0, 1, 0, 2, 3, -1};
    std::map<std::int64_t, Note> held_;
    StageStrings3 stageStrings_;
    std::size_t nextStringCue_ = 0;
    std::shared_ptr<Practice3> practice_;
    QTimer* practiceTimer_ = nullptr;
    std::set<std::int64_t> midiPedals_;
    std::set<std::int64_t> sustainedMIDI_;
    std::string sheet_;
    std::string alert_;
    std::string notice_;
    bool busy_ = false;
    bool opening_ = false;
    bool exporting_ = false;
    std::string draft_;
    Note edit_{.t = 0, .n = 60, .s = 0, .d = 4, .v = 96, .lag = 0};
    std::string filename_;
    std::vector<Note> analysis_;
    std::optional<Bytes> input_;
    std::string inputName_;
    double offset_ = 0;
    int span_ = 0;
    bool inputMode_ = false;

    // Engine, feedback and history.
    Environment environment_;
    std::unique_ptr<engine::Audio> audio_;
    frame::HistoryFeedback3 historyFeedback_;
    frame::PlaybackFeedback3 playbackFeedback_;
    History history_ = emptyHistory();
    Uuid takeGeneration_ = Uuid::make();
    bool recordingSnapshotted_ = false;
    engine::Take mic_ = std::make_shared<const std::vector<float>>();

    // The current run.
    QTimer* timer_ = nullptr;
    std::int64_t origin_ = 0;
    std::int64_t limit_ = 0;
    std::vector<Note> queue_;
    std::size_t next_ = 0;
    std::int64_t beat_ = 0;
    std::unique_ptr<MicrophoneRecorder> recorder_;
    std::filesystem::path recorderFile_;
    std::unique_ptr<platform::AudioPlayer> preview_;
    std::optional<devices::CaptureLease3> microphoneLease_;
    std::map<Genre, Workspace> workspaces_;
    std::optional<AuditionBase> auditionBase_;
    Uuid stageRevision_ = Uuid::make();
    std::filesystem::path stageFolder_;
    platform::Defaults* preferences_;
    bool recoveryEnabled_ = false;
    std::optional<Uuid> persistedDraft_;
    bool previewHall_ = false;
    std::int64_t micBar_ = 0;
    std::optional<Uuid> voiceRequest_;
    std::int64_t queueStart_ = 0;
    std::optional<platform::TemporaryFolder> scratch_;  // private folder of microphone files
    desk::ExportFile3 file_;
    SerialQueue stageIO_{"studio.quillmar.performance"};
};

// The stage model as the frame holds it.
std::shared_ptr<frame::Studio> makeStage(bool restore, std::optional<std::filesystem::path> stageFolder,
                                         platform::Defaults& preferences);

}  // namespace quillmar::stage
