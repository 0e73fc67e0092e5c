#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "core/GuitarRig.h"
#include "core/Uuid.h"
#include "desk/Desk3.h"
#include "devices/Keyboard3.h"
#include "devices/Recorder3.h"
#include "document/Opus.h"
#include "document/ProjectSession3.h"
#include "phrase/PhraseSelection3.h"

namespace quillmar::recording {

// One audition player: plays a whole WAV image on an output device. The panel's is `devices::Preview3`;
// tests put a fake in its place to drive the callbacks by hand.
class Audition3 {
public:
    virtual ~Audition3() = default;
    virtual void run(Bytes data, double from, double length, float level, std::string device,
                     std::function<void(bool)> finished, std::function<void(std::optional<std::string>)> ready) = 0;
    virtual void stop() = 0;
};

// What the panel records with. The defaults are the system's: the system MIDI input, the monotonic
// clock, sessions on the process's sound server and `Preview3` players.
struct CaptureServices3 {
    std::shared_ptr<platform::MIDIInput3> midi{};
    std::shared_ptr<devices::KeyboardClock3> clock{};
    devices::Recorder3::SessionMaker sessions{};
    devices::Recorder3::Timing timing{};
    std::function<std::shared_ptr<Audition3>()> audition{};
};

// The recording panel: records MIDI keyboard takes onto the focused track and audio takes as new voice
// tracks into a draft copy of the project, lets the user choose the take that sounds, and hands the
// whole draft over in one step. One object lives for one presentation of the panel; it owns the keyboard
// recorder and the audio recorder and shuts them down when it disappears. Main thread only.
class CapturePanel3 : public QObject {
    Q_OBJECT
    // One notification for every value: the derived values read several inputs each, and the view
    // re-reads what it shows.
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY changedState)
    Q_PROPERTY(bool hasDesk READ hasDesk CONSTANT)
    Q_PROPERTY(bool english READ english NOTIFY changedState)
    Q_PROPERTY(int setup READ setupValue WRITE setSetupValue NOTIFY changedState)
    Q_PROPERTY(QString input READ inputValue WRITE setInputValue NOTIFY changedState)
    Q_PROPERTY(int source READ sourceValue WRITE setSourceValue NOTIFY changedState)
    Q_PROPERTY(int midiChannel READ midiChannel WRITE setMidiChannel NOTIFY changedState)
    Q_PROPERTY(QList<int> channels READ channelList NOTIFY changedState)
    Q_PROPERTY(bool stereo READ stereo WRITE setStereo NOTIFY changedState)
    Q_PROPERTY(bool monitor READ monitor WRITE setMonitor NOTIFY changedState)
    Q_PROPERTY(bool through READ through WRITE setThrough NOTIFY changedState)
    Q_PROPERTY(bool routing READ routing WRITE setRouting NOTIFY changedState)
    Q_PROPERTY(bool changed READ changed NOTIFY changedState)
    Q_PROPERTY(bool leave READ leave WRITE setLeave NOTIFY changedState)
    Q_PROPERTY(QString problem READ problemText NOTIFY changedState)
    Q_PROPERTY(bool engaged READ engaged NOTIFY changedState)
    Q_PROPERTY(bool midiActive READ midiActive NOTIFY changedState)
    Q_PROPERTY(bool canDismiss READ canDismiss NOTIFY changedState)
    Q_PROPERTY(bool phraseOffered READ phraseOffered NOTIFY changedState)
    // The "4-bar take" page holds a take being prepared, recorded, heard or reviewed.
    Q_PROPERTY(bool phraseBusy READ phraseBusy WRITE setPhraseBusy NOTIFY changedState)
    Q_PROPERTY(int inputCount READ inputCount NOTIFY changedState)
    Q_PROPERTY(QString blocked READ blockedText NOTIFY changedState)
    Q_PROPERTY(bool mayRecordAudio READ mayRecordAudio NOTIFY changedState)
    Q_PROPERTY(bool mayRecordMidi READ mayRecordMidi NOTIFY changedState)
    Q_PROPERTY(bool voiceFocused READ voiceFocused NOTIFY changedState)
    Q_PROPERTY(QString startLine READ startLine NOTIFY changedState)
    Q_PROPERTY(QStringList trackNames READ trackNames NOTIFY changedState)
    Q_PROPERTY(int trackIndex READ trackIndex WRITE setTrackIndex NOTIFY changedState)
    Q_PROPERTY(QVariantList takeButtons READ takeButtons NOTIFY changedState)
    Q_PROPERTY(QVariantList takeRows READ takeRows NOTIFY changedState)
    Q_PROPERTY(QVariantList inputChoices READ inputChoices NOTIFY changedState)
    Q_PROPERTY(QString deviceLine READ deviceLine NOTIFY changedState)
    Q_PROPERTY(QVariantList channelButtons READ channelButtons NOTIFY changedState)
    Q_PROPERTY(QString channelLabels READ channelLabels NOTIFY changedState)
    Q_PROPERTY(bool loopback READ loopback NOTIFY changedState)
    Q_PROPERTY(QString recorderStatus READ recorderStatus NOTIFY changedState)
    Q_PROPERTY(QVariantList meterRows READ meterRows NOTIFY changedState)
    Q_PROPERTY(QString meterWarning READ meterWarning NOTIFY changedState)
    Q_PROPERTY(QString meterLine READ meterLine NOTIFY changedState)
    Q_PROPERTY(QVariantList midiPorts READ midiPorts NOTIFY changedState)
    Q_PROPERTY(QString midiStatus READ midiStatus NOTIFY changedState)
    Q_PROPERTY(QString midiReadout READ midiReadout NOTIFY changedState)
    Q_PROPERTY(devices::Keyboard3* keyboard READ keyboard CONSTANT)
    Q_PROPERTY(devices::Recorder3* recorder READ recorder CONSTANT)

public:
    using Commit = std::function<void(document::Opus)>;
    using Source = devices::CaptureSource3;

    // The most notes a project holds.
    static constexpr std::int64_t noteLimit = 100'000;
    static constexpr std::int64_t voice = 4;

    // A panel over a project: no desk, so no four-bar take page and no routing workspace.
    CapturePanel3(document::Opus score, Uuid selected, double at, std::string output, Commit commit,
                  CaptureServices3 services = {}, QObject* parent = nullptr);
    // The panel the studio window opens: over the desk's current snapshot, committing through the desk.
    explicit CapturePanel3(desk::Desk3& desk, CaptureServices3 services = {}, QObject* parent = nullptr);
    ~CapturePanel3() override;

    // ---- Stored state ----
    const document::Opus& draft() const noexcept { return draft_; }
    const Uuid& selected() const noexcept { return selected_; }
    void setSelected(const Uuid& id);
    double at() const noexcept { return at_; }
    const std::string& output() const noexcept { return output_; }
    int page() const noexcept { return page_; }
    void setPage(int page);
    Source setup() const noexcept { return setup_; }
    void setSetup(Source setup);
    const std::string& input() const noexcept { return input_; }
    void setInput(std::string input);
    std::uint32_t source() const noexcept { return source_; }
    void setSource(std::uint32_t source);
    int midiChannel() const noexcept { return midiChannel_; }
    void setMidiChannel(int channel);
    const std::set<int>& channels() const noexcept { return channels_; }
    void setChannels(std::set<int> channels);
    bool stereo() const noexcept { return stereo_; }
    void setStereo(bool on);
    bool monitor() const noexcept { return monitor_; }
    void setMonitor(bool on);
    bool through() const noexcept { return through_; }
    void setThrough(bool on);
    bool routing() const noexcept { return routing_; }
    void setRouting(bool on);
    const std::vector<std::vector<Uuid>>& takes() const noexcept { return takes_; }
    int active() const noexcept { return active_; }
    bool changed() const noexcept { return changed_; }
    bool leave() const noexcept { return leave_; }
    void setLeave(bool on);
    const std::string& problem() const noexcept { return problem_; }
    const std::optional<Uuid>& auditioned() const noexcept { return auditioned_; }
    bool previewing() const noexcept { return preview_ != nullptr; }
    bool hasDesk() const noexcept { return desk_ != nullptr; }
    bool closed() const noexcept { return closed_; }

    devices::Keyboard3* keyboard() const noexcept { return keyboard_.get(); }
    devices::Recorder3* recorder() const noexcept { return recorder_.get(); }

    // ---- Derived values ----
    const document::Part3& track() const;
    GuitarRig rig() const;
    double remaining() const;
    bool engaged() const;
    bool midiActive() const;
    std::optional<devices::AudioPort3> device() const;
    int inputCount() const;
    devices::AudioTakePlan3 plan() const;
    std::optional<std::string> blocked() const;
    std::int64_t available() const;
    // The base name of the next audio take, in the interface language now.
    std::string takeName() const;

    // ---- Frame ----
    // The sheet was shown / went away.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // The window's scene phase: 0 active, 1 inactive, 2 background.
    Q_INVOKABLE void setPhase(int phase);
    // Escape or a click outside: closes unless a take runs or waits to be kept.
    Q_INVOKABLE bool requestDismiss();
    // "Discard recording" in the confirmation.
    Q_INVOKABLE void discard();

    // ---- Take list ----
    Q_INVOKABLE void use(int index);
    void audition(const Uuid& id, const Bytes& audio);
    Q_INVOKABLE void auditionRow(int row);
    Q_INVOKABLE void stopPreview();

    // ---- MIDI page ----
    Q_INVOKABLE void connectMidi();
    Q_INVOKABLE void recordMidi();
    Q_INVOKABLE void allNotesOff();

    // ---- Audio page ----
    Q_INVOKABLE void recordAudio();
    Q_INVOKABLE void refreshInputs();
    Q_INVOKABLE void pickChannel(int channel);
    // A stereo pair button: the pair that starts at `first`.
    Q_INVOKABLE void pickPair(int first) { setChannels({first, first + 1}); }
    Q_INVOKABLE void openRouting();
    // The recorder's completion of a take planned as `plan` under `name` with `rig`.
    void finishAudio(const devices::AudioTakePlan3& plan, const std::string& name,
                     const std::optional<GuitarRig>& rig, std::vector<Bytes> files, double seconds);
    // The keyboard recorder's completion.
    void finishMidi(const document::Part3& recorded);

    // ---- Foot row ----
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void add();

    // ---- View texts ----
    bool english() const;
    bool canDismiss() const;
    bool phraseOffered() const { return desk_ != nullptr && !changed_; }
    bool phraseBusy() const noexcept { return phraseBusy_; }
    void setPhraseBusy(bool busy);
    // The phrase recorder of the "4-bar take" page, over the desk and the selection taken when this panel
    // opened; made on first use and owned here. Null without a desk.
    Q_INVOKABLE QObject* phrase();
    bool mayRecordAudio() const;
    bool mayRecordMidi() const;
    bool voiceFocused() const { return track().instrument == voice; }
    QString startLine() const;
    QStringList trackNames() const;
    int trackIndex() const;
    void setTrackIndex(int index);
    QVariantList takeButtons() const;
    QVariantList takeRows() const;
    QVariantList inputChoices() const;
    QString deviceLine() const;
    QVariantList channelButtons() const;
    QString channelLabels() const;
    bool loopback() const;
    QString recorderStatus() const;
    QVariantList meterRows() const;
    QString meterWarning() const;
    QString meterLine() const;
    QVariantList midiPorts() const;
    QString midiStatus() const;
    QString midiReadout() const;
    // "Take %d   ·   %d tracks   %.2f s" for take `index`.
    std::string takeTitle(std::size_t index) const;

signals:
    void changedState();
    // The panel asks its host to close it.
    void dismissRequested();

private:
    void emitChanged() { emit changedState(); }
    void close();
    void setProblem(std::string text);
    void portsListed();

    int setupValue() const { return static_cast<int>(setup_); }
    void setSetupValue(int value);
    QString inputValue() const { return QString::fromStdString(input_); }
    void setInputValue(const QString& value) { setInput(value.toStdString()); }
    int sourceValue() const { return static_cast<int>(source_); }
    void setSourceValue(int value) { setSource(static_cast<std::uint32_t>(value)); }
    QList<int> channelList() const;
    QString problemText() const { return QString::fromStdString(problem_); }
    QString blockedText() const;

    document::Opus draft_;
    Uuid selected_;
    double at_ = 0;
    Commit commit_;
    std::string output_;
    std::unique_ptr<devices::Keyboard3> keyboard_;
    std::unique_ptr<devices::Recorder3> recorder_;
    std::function<std::shared_ptr<Audition3>()> makeAudition_;
    std::string input_;
    std::uint32_t source_ = 0;
    int midiChannel_ = 0;
    Source setup_ = Source::mic;
    std::shared_ptr<Audition3> preview_;
    std::optional<Uuid> auditioned_;
    std::set<int> channels_{0};
    bool stereo_ = false;
    bool routing_ = false;
    int page_ = 0;
    bool phraseBusy_ = false;
    std::optional<phrase::PhraseSelection3> phraseSelection_;
    QPointer<QObject> phrase_;
    QPointer<desk::Desk3> desk_;
    // The desk's snapshot when the panel opened: Add refuses once the project, focus or playhead moved.
    std::optional<document::ProjectSession3::Snapshot> opened_;
    bool monitor_ = false;
    bool through_ = false;
    std::vector<std::vector<Uuid>> takes_;
    int active_ = 0;
    bool changed_ = false;
    std::string problem_;
    bool leave_ = false;
    int phase_ = 0;
    bool closed_ = false;
};

}  // namespace quillmar::recording
