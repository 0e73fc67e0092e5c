#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appaudio/AppEntry3.h"
#include "appaudio/PlaybackDesk3.h"
#include "appaudio/VirtualBus3.h"
#include "core/Uuid.h"
#include "devices/AudioPort3.h"
#include "devices/CaptureLease3.h"
#include "document/EditTarget3.h"
#include "routing/LoopEdits3.h"
#include "routing/LoopInputs3.h"
#include "routing/LoopHardware3.h"
#include "routing/LoopPermission3.h"
#include "routing/LoopTakes3.h"
#include "desk/ExportFile3.h"
#include "phrase/PhraseSelection3.h"

class QTimer;

namespace quillmar::platform {
class Defaults;
class GraphWatch;
}
namespace quillmar::appaudio {
class AppAudioCapture3;
class PlaybackRack3;
}
namespace quillmar::desk {
class Desk3;
}

namespace quillmar::routing {

class LoopMixer3;

// The controller behind one routing window, on the main thread: the patch with its undo history and
// presets, the device and application lists, the app mixer, the two audio-ownership leases and the
// message line. Failures are shown in `message`, never thrown at the views.
class LoopSession3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(Pane pane READ pane WRITE setPane NOTIFY paneChanged)
    // The bus shared with the virtual bus device during a run; "" when none.
    Q_PROPERTY(QString sharedBus READ sharedBusText NOTIFY sharedBusChanged)
    Q_PROPERTY(bool busInstalled READ busInstalled NOTIFY busInstalledChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool ownsWorkspace READ ownsWorkspace NOTIFY ownsWorkspaceChanged)
    // Lists of {id, name, channels, labels}.
    Q_PROPERTY(QVariantList inputs READ inputList NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList outputs READ outputList NOTIFY outputsChanged)
    Q_PROPERTY(QVariantList monitorOutputs READ monitorOutputList NOTIFY monitorOutputsChanged)
    // Lists of {id, name}.
    Q_PROPERTY(QVariantList apps READ appList NOTIFY appsChanged)
    // The current patch as its JSON text; changes with every edit, drag mark and step.
    Q_PROPERTY(QString patch READ patchText NOTIFY editsChanged)
    Q_PROPERTY(QVariantList levels READ levelList NOTIFY levelsChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    // The selected cable's id; "" when none.
    Q_PROPERTY(QString selected READ selectedText NOTIFY selectedChanged)
    Q_PROPERTY(QStringList presetNames READ presetNameList NOTIFY presetNamesChanged)
    Q_PROPERTY(bool readyToEdit READ readyToEdit NOTIFY readyToEditChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Lists of {id, name, duration, saved}, in bus order.
    Q_PROPERTY(QVariantList takes READ takeList NOTIFY takesChanged)
    Q_PROPERTY(bool allTakesSaved READ allTakesSaved NOTIFY takesChanged)
    Q_PROPERTY(bool checkingExports READ checkingExports NOTIFY checkingExportsChanged)

public:
    enum class Phase { idle, starting, running, stopping };
    Q_ENUM(Phase)
    enum class Pane { canvas, playback };
    Q_ENUM(Pane)

    // The app mixer keeps its favourites in `preferences`; the leases live in `leases`. `desk` is the
    // studio's open project when the session is the studio's routing workspace.
    explicit LoopSession3(platform::Defaults& preferences, std::filesystem::path leases, desk::Desk3* desk = nullptr,
                          QObject* parent = nullptr);
    // Over the process's settings and the standard lease folder.
    explicit LoopSession3(desk::Desk3* desk = nullptr, QObject* parent = nullptr);
    ~LoopSession3() override;

    // ---- Published state ----
    Pane pane() const noexcept { return pane_; }
    void setPane(Pane pane);
    const std::optional<Uuid>& sharedBus() const noexcept { return sharedBus_; }
    bool busInstalled() const noexcept { return busInstalled_; }
    Phase phase() const noexcept { return phase_; }
    bool ownsWorkspace() const noexcept { return ownsWorkspace_; }
    const std::vector<devices::AudioPort3>& inputs() const noexcept { return inputs_; }
    const std::vector<devices::AudioPort3>& outputs() const noexcept { return outputs_; }
    const std::vector<appaudio::AppEntry3>& apps() const noexcept { return apps_; }
    const LoopEdits3& edits() const noexcept { return edits_; }
    const std::vector<float>& levels() const noexcept { return levels_; }
    double elapsed() const noexcept { return elapsed_; }
    const std::string& message() const noexcept { return message_; }
    const std::optional<Uuid>& selected() const noexcept { return selected_; }
    // The canvas and the cable row pick and drop the selected cable.
    void select(std::optional<Uuid> id) { setSelected(std::move(id)); }
    const std::vector<std::string>& presetNames() const noexcept { return presetNames_; }

    appaudio::PlaybackDesk3& playback() noexcept { return playback_; }
    const appaudio::PlaybackDesk3& playback() const noexcept { return playback_; }
    appaudio::VirtualBus3& publisher() noexcept { return publisher_; }
    bool closing() const noexcept { return closing_; }
    bool windowHidden() const noexcept { return windowHidden_; }
    bool holdsCaptureLease() const noexcept { return lease_.has_value(); }

    // Holds the workspace, is not closing, is idle and holds no takes.
    bool readyToEdit() const noexcept;
    // A run, or an app playback route in any state.
    bool busy() const noexcept;

    // ---- Opening and closing ----
    Q_INVOKABLE void open();
    // Now, or as soon as no run and no app route is left.
    Q_INVOKABLE void close();
    // The user closed the routing window: a run stops, app routes keep playing until they end.
    Q_INVOKABLE void closeWindow();
    // The routing window was shown again.
    Q_INVOKABLE void reveal();
    // Leaves a note in the message line, as the quit guard does when it refuses: shown in the language of
    // the moment, and gone at the next change of phase, which answers it.
    void tell(std::string zh, std::string en);

    // ---- Devices, apps and monitoring ----
    // Relists input and output devices and looks for the virtual bus device, in the background.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void listApps();
    // Stereo outputs the patch does not take interface inputs from.
    std::vector<devices::AudioPort3> monitorOutputs() const;
    // Monitors `bus` on `output`, or stops monitoring it without one.
    void setMonitor(const Uuid& bus, const std::optional<std::string>& output);
    // Starts the app playback route of the app mixer's selected rack.
    Q_INVOKABLE void redirect(quillmar::appaudio::PlaybackRack3* rack);

    // ---- Edits ----
    // Applies `change` to a copy of the patch as one edit.
    void edit(const std::function<void(LoopPatch3&)>& change);
    // Edits the trim shared by `source`'s trim key, when a cable carries it.
    void editSource(const LoopSource3& source, const std::function<void(LoopSourceMix3&)>& change);
    // Selects the cable from `source` to `bus`, making it when there is none.
    void patch(const LoopSource3& source, const Uuid& bus);
    // Undo (false) or redo (true).
    Q_INVOKABLE void history(bool forward);
    // The begin (true) and end (false) of a fader drag: its edits make one step.
    Q_INVOKABLE void drag(bool begin);
    // The default patch, as one edit.
    Q_INVOKABLE void newPatch();
    // Removes each source, in order, as one edit.
    void removeSources(const std::vector<LoopSource3>& sources);
    // Connects each source to `bus` in one edit and selects the first one's cable.
    void add(const std::vector<LoopSource3>& sources, const Uuid& bus);
    // No cable selected.
    void deselect() { setSelected(std::nullopt); }

    // Undo and redo of the patch, titles in the language of this moment.
    document::EditTarget3 target();
    // What the routing window offers the Edit menu: the app mixer's target on the playback pane.
    document::EditTarget3 focusedTarget();

    // ---- Inputs and labels ----
    std::string label(const LoopSource3& source) const;
    std::string sourceTitle(const LoopSource3& source) const;
    // The source part of a cable's name ("Tone → Main mix"): see LoopInputs3::cableSource.
    std::string cableSource(const LoopCable3& cable) const;
    LoopChannelMap3 inputMap(const std::string& device) const;
    // Rewires `device`'s channels to `wanted` as one edit. Throws `OpusError`; a refusal changes nothing.
    void configureInputs(const std::string& device, const LoopChannelMap3& wanted);
    // The bytes the takes of a run may hold.
    std::int64_t budget() const;

    // ---- Runs ----
    // Checks the session and the patch, then starts recording, monitoring and (with a publication)
    // sharing a bus in the background. Refusals and failures are shown in `message`.
    void start(desk::Desk3* desk, const std::optional<LoopPublish3>& publication);
    Q_INVOKABLE void start(quillmar::desk::Desk3* desk) { start(desk, std::nullopt); }
    // Ends a starting or running run; the takes of a running run appear when the teardown is done, then
    // a non-empty `message` is shown.
    Q_INVOKABLE void stop(const QString& message) { stop(message.toStdString()); }
    void stop(const std::string& message);
    void stop(const char* message) { stop(std::string(message)); }
    // The longest take a run may record, in seconds: what the budget and the project's bars after the
    // playhead leave, 900 at most.
    double seconds(const desk::Desk3* desk) const;
    LoopHardware3& hardware() noexcept { return hardware_; }
    const std::vector<std::unique_ptr<appaudio::AppAudioCapture3>>& streams() const noexcept { return streams_; }
    const std::optional<phrase::PhraseSelection3>& selection() const noexcept { return selection_; }
    // Microphone access; the standard one unless a test puts its own.
    void setPermission(std::unique_ptr<LoopPermission3> permission) { permission_ = std::move(permission); }
    // The 65 ms meter poll of a running run.
    QTimer& pollTimer() noexcept { return *poll_; }

    // ---- Takes ----
    const std::vector<LoopTake3>& takes() const noexcept { return takes_; }
    const LoopExports3& savedTakes() const noexcept { return savedTakes_; }
    bool allTakesSaved() const { return routing::allTakesSaved(takes_, savedTakes_); }
    bool checkingExports() const noexcept { return checkingExports_; }
    // What the save dialog writes for a held take, and the name it proposes ("<name>.wav"); an empty file
    // for an id no take has.
    Q_INVOKABLE quillmar::desk::ExportFile3 exportFile(const QString& take) const;
    Q_INVOKABLE QString exportName(const QString& take) const;
    // The save dialog's completion: the file it wrote for `take`, or its error's words.
    Q_INVOKABLE void exported(const QString& take, const QUrl& location, const QString& error);
    // Writes the take to `file` in one step, records it while the take is held and shows the file name.
    // Throws the write's error and records nothing then.
    void exportTake(const LoopTake3& take, const std::filesystem::path& file);
    // Releases the takes once every exported file still holds its take; checks the files in the
    // background.
    Q_INVOKABLE void finishSavedTakes();
    // Drops the takes and their records; exported files stay.
    Q_INVOKABLE void discard();
    // Adds the takes to the desk's project as new audio tracks in one undoable step, then releases them.
    Q_INVOKABLE bool insert(quillmar::desk::Desk3* desk);

    // ---- Presets ----
    Q_INVOKABLE void savePreset(const QString& name) { savePreset(name.toStdString()); }
    Q_INVOKABLE void loadPreset(const QString& name) { loadPreset(name.toStdString()); }
    Q_INVOKABLE void removePreset(const QString& name) { removePreset(name.toStdString()); }
    void savePreset(const std::string& name);
    void loadPreset(const std::string& name);
    void removePreset(const std::string& name);
    // Literal names pick the text overloads rather than the QML ones.
    void savePreset(const char* name) { savePreset(std::string(name)); }
    void loadPreset(const char* name) { loadPreset(std::string(name)); }
    void removePreset(const char* name) { removePreset(std::string(name)); }

signals:
    void paneChanged();
    void sharedBusChanged();
    void busInstalledChanged();
    void phaseChanged();
    void ownsWorkspaceChanged();
    void inputsChanged();
    void outputsChanged();
    void monitorOutputsChanged();
    void appsChanged();
    void editsChanged();
    void levelsChanged();
    void elapsedChanged();
    void messageChanged();
    void selectedChanged();
    void presetNamesChanged();
    void readyToEditChanged();
    void busyChanged();
    void takesChanged();
    void checkingExportsChanged();
    // Any change of the session or of its app mixer.
    void changed();

protected:
    // The run moves the phase and publishes the buses' levels.
    void setPhase(Phase phase);
    void setLevels(std::vector<float> levels);

private:
    // The edit gate: holds the workspace, not closing, and running or ready to edit.
    bool editable() const noexcept;
    // Edits through the gate; false when the gate was closed or the edit refused.
    bool commit(const LoopPatch3& next);
    // After every accepted edit or step: a selection without its cable goes, the message clears and a
    // running mixer takes the new levels.
    void afterEdit();
    // Takes the capture lease unless held; throws the lease's refusal.
    void claimAudio();
    // Drops the capture lease once nothing is busy, then finishes a pending close.
    void release();
    // The app mixer's idle callback: the release, held weakly.
    std::function<void()> releaser();
    void endDrag();
    appaudio::PlaybackDesk3::Capturing capturing() const;

    void setMessage(std::string text);
    void showFailure(std::exception_ptr error);
    void setSelected(std::optional<Uuid> id);
    void setOwnsWorkspace(bool owns);
    void setPresetNames(std::vector<std::string> names);
    void setEdits(LoopEdits3 edits);
    void publishDerived();
    LoopInputs3 view() const { return {edits_.patch, inputs_, apps_}; }

    QString sharedBusText() const;
    QVariantList inputList() const;
    QVariantList outputList() const;
    QVariantList monitorOutputList() const;
    QVariantList appList() const;
    QString patchText() const;
    QVariantList levelList() const;
    QString messageText() const;
    // The running applications other than the program's own, read again.
    void readApps();
    // Takes a new list of applications; an application that runs again clears the note asking for one.
    void takeApps(std::vector<appaudio::AppEntry3> list);
    // While the session holds the workspace, the sound server tells of applications that come and go, and
    // the list is read again once the graph has settled: a source whose application quit and started
    // again is named and found again without a refresh.
    void watchApps(bool on);
    void appsMoved();
    QString selectedText() const;
    QStringList presetNameList() const;
    QVariantList takeList() const;

    struct Run;
    // Runs `work` on a worker, then `then` on the main thread with its error, while the session lives.
    void offMain(std::function<void()> work, std::function<void(std::exception_ptr)> then);
    void advance(std::shared_ptr<Run> run, int step);
    void startCapture(std::shared_ptr<Run> run, std::size_t index);
    void failRun(const std::shared_ptr<Run>& run, std::exception_ptr error);
    void endStart(const std::shared_ptr<Run>& run);
    std::function<void(const std::string&)> failureHandler();
    void poll();
    void teardown(bool wasRunning, std::string message, int step);
    void setElapsed(double elapsed);
    void setTakes(std::vector<LoopTake3> takes, LoopExports3 saved);

    std::filesystem::path leases_;
    QPointer<desk::Desk3> desk_;

    Pane pane_ = Pane::canvas;
    std::optional<Uuid> sharedBus_;
    bool busInstalled_ = false;
    appaudio::PlaybackDesk3 playback_;
    QMetaObject::Connection forwarding_;
    appaudio::VirtualBus3 publisher_;
    Phase phase_ = Phase::idle;
    bool ownsWorkspace_ = false;
    std::vector<devices::AudioPort3> inputs_;
    std::vector<devices::AudioPort3> outputs_;
    std::vector<appaudio::AppEntry3> apps_;
    LoopEdits3 edits_;
    std::vector<float> levels_;
    double elapsed_ = 0;
    std::string message_;
    // The note `tell` left, in both languages, while it is the message.
    std::optional<std::pair<std::string, std::string>> told_;
    std::optional<Uuid> selected_;
    std::vector<std::string> presetNames_;
    std::optional<devices::CaptureLease3> lease_;
    std::optional<devices::CaptureLease3> workspace_;
    std::shared_ptr<LoopMixer3> mixer_;
    std::vector<std::unique_ptr<appaudio::AppAudioCapture3>> streams_;
    bool closing_ = false;
    bool windowHidden_ = false;
    Uuid scan_ = Uuid::make();
    std::unique_ptr<platform::GraphWatch> graphWatch_;
    // Gathers a burst of graph changes into one read of the applications.
    QTimer* appsSettle_ = nullptr;
    bool readingApps_ = false;
    bool appsStale_ = false;
    LoopHardware3 hardware_;
    std::unique_ptr<LoopPermission3> permission_;
    std::optional<phrase::PhraseSelection3> selection_;
    std::shared_ptr<Run> starting_;
    bool polling_ = false;
    QTimer* poll_ = nullptr;
    std::vector<LoopTake3> takes_;
    LoopExports3 savedTakes_;
    bool checkingExports_ = false;
    // Workers still running for this session; the destructor waits for them.
    std::shared_ptr<std::atomic<int>> inflight_ = std::make_shared<std::atomic<int>>(0);

    bool ready_ = false;  // the last published `readyToEdit`
    bool busy_ = false;   // the last published `busy`
};

}  // namespace quillmar::routing
