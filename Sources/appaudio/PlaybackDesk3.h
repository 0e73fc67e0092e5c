#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "appaudio/AppEntry3.h"
#include "appaudio/AppPlayback3.h"
#include "appaudio/PlaybackRack3.h"
#include "appaudio/PlaybackRackDSP3.h"
#include "core/SerialQueue.h"
#include "devices/AudioPort3.h"
#include "document/EditTarget3.h"

namespace quillmar::platform {
class Defaults;
}

namespace quillmar::appaudio {

// Makes the driver of one route; the desk's default is `PlaybackHAL3`.
using PlaybackDriverFactory3 = std::function<std::unique_ptr<AppPlaybackDriver3>()>;

// One route: its driver and effect chain, worked on in order on a serial queue of its own. Every
// operation queues its work and returns at once; callbacks run on that queue (a broken route's `failed`
// on the driver's worker).
class PlaybackConnection3 {
public:
    explicit PlaybackConnection3(PlaybackDriverFactory3 makeDriver = {});
    ~PlaybackConnection3();
    PlaybackConnection3(const PlaybackConnection3&) = delete;
    PlaybackConnection3& operator=(const PlaybackConnection3&) = delete;

    // Builds the route of `bundleID` onto the profile's output, then `started`; or tears down whatever
    // was built and `failed` with the message. A route that breaks later also reports through `failed`.
    void start(std::string bundleID, PlaybackProfile3 profile, std::function<void()> started,
               std::function<void(std::string)> failed);
    // Hands a valid profile to a running chain that can play it (gain 0 when muted).
    void update(PlaybackProfile3 profile);
    // Tears the route down (the application gets its own output back), then `completion`.
    void stop(std::function<void()> completion);

    // The chain's rate, once installed; for tests. Waits for the queued work.
    std::optional<double> processorRate();

private:
    PlaybackDriverFactory3 makeDriver_;
    AppPlayback3 tap_;
    std::unique_ptr<PlaybackRackDSP3> processor_;
    SerialQueue queue_;  // last: drained before the members its work uses go
};

// The app mixer's controller, on the main thread: the favourite and playing applications, one rack per
// listed application, the rack being edited and the routes with their states.
class PlaybackDesk3 : public QObject {
    Q_OBJECT
    // A list of {id, name}, in display order.
    Q_PROPERTY(QVariantList apps READ appList NOTIFY appsChanged)
    Q_PROPERTY(quillmar::appaudio::PlaybackRack3* selected READ selected NOTIFY selectedChanged)
    // id → "starting", "playing" or "stopping".
    Q_PROPERTY(QVariantMap states READ stateMap NOTIFY statesChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    // Empty while no effect rack is open.
    Q_PROPERTY(QString effectsID READ effectsIDText NOTIFY effectsIDChanged)

public:
    enum class State { starting, playing, stopping };
    Q_ENUM(State)

    // The three facts of a routing patch that capture conflicts depend on.
    struct Capturing {
        bool wholeSystem = false;
        std::set<std::string> apps;    // application ids
        std::set<std::string> inputs;  // input device ids
    };

    static constexpr const char* favoriteKey = "audio.playback.favorites.v1";
    static constexpr std::size_t maxFavorites = 32;
    static constexpr std::size_t maxDefaultFavorites = 4;
    // Offered in this order while nothing is stored; only installed ones count, the first four of them.
    static const std::vector<std::string>& defaultFavorites();

    explicit PlaybackDesk3(platform::Defaults& preferences, QObject* parent = nullptr);
    ~PlaybackDesk3() override;

    const std::vector<AppEntry3>& apps() const noexcept { return apps_; }
    const std::vector<AppEntry3>& favorites() const noexcept { return favorites_; }
    const std::vector<AppEntry3>& players() const noexcept { return players_; }
    PlaybackRack3* selected() const noexcept { return selected_; }
    const std::map<std::string, State>& states() const noexcept { return states_; }
    const std::map<std::string, std::shared_ptr<PlaybackConnection3>>& routes() const noexcept { return routes_; }
    bool scanning() const noexcept { return scanning_; }
    bool watching() const noexcept { return watching_; }
    // Whether the sound server answered the last scan; nothing before a scan has heard back. Kept here so
    // the window never asks the server itself.
    const std::optional<bool>& supported() const noexcept { return supported_; }
    QString notice() const { return notice_; }
    const std::optional<std::string>& effectsID() const noexcept { return effectsID_; }
    // The rack of a listed application.
    PlaybackRack3* profile(std::string_view id) const;

    // Called on the main thread whenever the last route has gone, or a start was refused with none left.
    std::function<void()> onIdle;
    // Where routes come from and how the playing applications are listed (any thread); tests replace them.
    PlaybackDriverFactory3 makeDriver;
    std::function<std::vector<AppEntry3>()> listPlayers;

    // Asks the server in the background whether it answers; once it does, reads the favourites, lists them
    // and starts looking for playing applications. Scanning from the call on; a newer scan or `clear()`
    // drops the answer.
    Q_INVOKABLE void scan();
    // Lists the playing applications in the background; a result after `clear()` or a newer scan is dropped.
    Q_INVOKABLE void refreshPlayers() { refreshPlayers({}); }
    // `done` runs on the main thread once this refresh is over, whether its result was used or dropped;
    // a poller waits for it before its next wait, so two refreshes never overlap.
    void refreshPlayers(std::function<void()> done);
    // A desktop entry file the user chose.
    void addFavorite(const std::filesystem::path& file);
    Q_INVOKABLE void addFavorite(const QString& file) { addFavorite(std::filesystem::path(file.toStdString())); }
    void toggleFavorite(const std::string& id);
    void select(const std::string& id);
    void toggleEffects(const std::string& id);
    // The listed name, else the id.
    std::string name(const std::string& id) const;
    Q_INVOKABLE void start(quillmar::appaudio::PlaybackRack3* rack);
    void stop(const std::string& id);
    // Literal ids pick the text overloads rather than the QML ones.
    void toggleFavorite(const char* id) { toggleFavorite(std::string(id)); }
    void select(const char* id) { select(std::string(id)); }
    void toggleEffects(const char* id) { toggleEffects(std::string(id)); }
    void stop(const char* id) { stop(std::string(id)); }
    Q_INVOKABLE void toggleFavorite(const QString& id) { toggleFavorite(id.toStdString()); }
    Q_INVOKABLE void select(const QString& id) { select(id.toStdString()); }
    Q_INVOKABLE void toggleEffects(const QString& id) { toggleEffects(id.toStdString()); }
    Q_INVOKABLE void stop(const QString& id) { stop(id.toStdString()); }
    // Stops watching; empties the lists when no route exists.
    Q_INVOKABLE void clear();

    // Undo and Redo of the selected rack, titles in the language of this moment.
    document::EditTarget3 target();
    // The line under the mixer: its own messages (a file the user chose could not be read), and a routing
    // session's refusals of a route.
    void setNotice(QString text);

    // Throws `OpusError` when a patch would capture what a route plays, `Failure::invalid()` when a route
    // has no rack.
    void checkCapture(const Capturing& patch) const;
    // Throws `OpusError` unless output `output` is an available stereo device of `outputs` and not ours,
    // and `capturing` (the running patch, if any) takes neither the application nor that device.
    static void check(const std::string& id, const std::string& output, const std::vector<devices::AudioPort3>& outputs,
                      const std::optional<Capturing>& capturing);

    // An installed ordinary application with this id, not ours.
    static std::optional<AppEntry3> installed(std::string_view id);

signals:
    void appsChanged();
    void selectedChanged();
    void statesChanged();
    void scanningChanged();
    void noticeChanged();
    void effectsIDChanged();
    // Any published field, and every change the selected rack announces.
    void changed();

private:
    QVariantList appList() const;
    QVariantMap stateMap() const;
    QString effectsIDText() const { return QString::fromStdString(effectsID_.value_or(std::string())); }

    void populate(std::vector<AppEntry3> players, std::vector<AppEntry3> favorites);
    void listFavorites();
    // Runs `work` on a thread of its own that the desk waits for when it goes.
    void background(std::function<void()> work);
    void saveFavorites(const std::vector<AppEntry3>& list);
    void setScanning(bool scanning);
    void setSelected(PlaybackRack3* rack);
    void setEffectsID(std::optional<std::string> id);
    void setState(const std::string& id, std::optional<State> state);
    void idle();

    platform::Defaults& preferences_;
    std::vector<AppEntry3> apps_;
    std::vector<AppEntry3> favorites_;
    std::vector<AppEntry3> players_;
    bool watching_ = false;
    PlaybackRack3* selected_ = nullptr;
    std::map<std::string, State> states_;
    bool scanning_ = false;
    std::optional<bool> supported_;
    QString notice_;
    std::optional<std::string> effectsID_;
    std::string token_;
    std::map<std::string, std::unique_ptr<PlaybackRack3>> profiles_;
    QMetaObject::Connection observing_;
    // The player scans under way: the desk waits for them when it goes, so none outlives what it calls.
    struct Scan {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Scan> scans_;
    std::map<std::string, std::shared_ptr<PlaybackConnection3>> routes_;
};

}  // namespace quillmar::appaudio
