#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "appaudio/PlaybackProfile3.h"
#include "appaudio/PlaybackProfiles3.h"
#include "core/CommandHistory3.h"

namespace quillmar::appaudio {

// What QML reads of a profile: the field names the mixer row and the rack panel bind.
class PlaybackEQFields3 {
    Q_GADGET
    Q_PROPERTY(double lowDB READ lowDB CONSTANT)
    Q_PROPERTY(double midDB READ midDB CONSTANT)
    Q_PROPERTY(double highDB READ highDB CONSTANT)
    Q_PROPERTY(bool bypassed READ bypassed CONSTANT)

public:
    PlaybackEQFields3() = default;
    explicit PlaybackEQFields3(const PlaybackProfile3::EQ& eq) : eq_(eq) {}
    double lowDB() const { return eq_.lowDB; }
    double midDB() const { return eq_.midDB; }
    double highDB() const { return eq_.highDB; }
    bool bypassed() const { return eq_.bypassed; }

private:
    PlaybackProfile3::EQ eq_;
};

class PlaybackCompressorFields3 {
    Q_GADGET
    Q_PROPERTY(double thresholdDB READ thresholdDB CONSTANT)
    Q_PROPERTY(double ratio READ ratio CONSTANT)
    Q_PROPERTY(double attackMS READ attackMS CONSTANT)
    Q_PROPERTY(double releaseMS READ releaseMS CONSTANT)
    Q_PROPERTY(bool bypassed READ bypassed CONSTANT)

public:
    PlaybackCompressorFields3() = default;
    explicit PlaybackCompressorFields3(const PlaybackProfile3::Compressor& c) : c_(c) {}
    double thresholdDB() const { return c_.thresholdDB; }
    double ratio() const { return c_.ratio; }
    double attackMS() const { return c_.attackMS; }
    double releaseMS() const { return c_.releaseMS; }
    bool bypassed() const { return c_.bypassed; }

private:
    PlaybackProfile3::Compressor c_;
};

class PlaybackProfileFields3 {
    Q_GADGET
    Q_PROPERTY(double gain READ gain CONSTANT)
    Q_PROPERTY(bool muted READ muted CONSTANT)
    Q_PROPERTY(QString outputUID READ outputUID CONSTANT)
    // The raw texts, "eq" and "compressor", in chain order.
    Q_PROPERTY(QStringList inserts READ inserts CONSTANT)
    Q_PROPERTY(bool bypassed READ bypassed CONSTANT)
    Q_PROPERTY(quillmar::appaudio::PlaybackEQFields3 eq READ eq CONSTANT)
    Q_PROPERTY(quillmar::appaudio::PlaybackCompressorFields3 compressor READ compressor CONSTANT)

public:
    PlaybackProfileFields3() = default;
    explicit PlaybackProfileFields3(PlaybackProfile3 profile) : p_(std::move(profile)) {}
    double gain() const { return p_.gain; }
    bool muted() const { return p_.muted; }
    QString outputUID() const { return QString::fromStdString(p_.outputUID); }
    QStringList inserts() const;
    bool bypassed() const { return p_.bypassed; }
    PlaybackEQFields3 eq() const { return PlaybackEQFields3(p_.eq); }
    PlaybackCompressorFields3 compressor() const { return PlaybackCompressorFields3(p_.compressor); }

private:
    PlaybackProfile3 p_;
};

// The editor of one application's playback profile, on the main thread. Every accepted change is
// checked, written through to the profiles file at once (a drag: once, at its end), recorded as one undo
// step and handed to the running route through `onChange`. It refuses what it cannot apply, a file it
// could not read is never rewritten, and settings another writer changed since it loaded them are not
// overwritten; each refusal leaves a `problem` whose `error` the views show.
class PlaybackRack3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString bundleID READ bundleIDText CONSTANT)
    Q_PROPERTY(quillmar::appaudio::PlaybackProfileFields3 profile READ profileFields NOTIFY profileChanged)
    Q_PROPERTY(bool outputLocked READ outputLocked NOTIFY outputLockedChanged)
    Q_PROPERTY(bool transitioning READ transitioning NOTIFY transitioningChanged)
    // The problem's name ("invalid", "read", "save", "changed", "locked"), empty without one.
    Q_PROPERTY(QString problem READ problemName NOTIFY problemChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    enum class Problem { invalid, read, save, changed, locked };
    Q_ENUM(Problem)

    using History = CommandHistory3<PlaybackProfile3, std::string>;
    using Change = std::function<void(PlaybackProfile3&)>;

    static constexpr std::int64_t historyLimit = 40;
    static constexpr const char* stepLabel = "Playback";

    // `saved` is the profiles file as read, or none when reading it failed.
    PlaybackRack3(std::string bundleID, std::filesystem::path file, std::optional<PlaybackProfiles3> saved,
                  QObject* parent = nullptr);
    // Reads the file (the default one without a location) once; any failure counts as none.
    explicit PlaybackRack3(std::string bundleID, std::optional<std::filesystem::path> url = std::nullopt,
                           QObject* parent = nullptr);

    // A rack for each id, all from one read of the file; an empty set reads nothing.
    static std::map<std::string, std::unique_ptr<PlaybackRack3>> rows(
        const std::set<std::string>& ids, const std::optional<std::filesystem::path>& url = std::nullopt);

    const std::string& bundleID() const noexcept { return bundleID_; }
    const std::filesystem::path& url() const noexcept { return url_; }
    const PlaybackProfile3& profile() const noexcept { return profile_; }
    const History& commands() const noexcept { return commands_; }
    const std::optional<PlaybackProfile3>& dragOrigin() const noexcept { return dragOrigin_; }
    std::optional<Problem> problem() const noexcept { return problem_; }
    // The problem's message in the interface language at the moment of reading; empty without one.
    QString error() const;

    // Set by the desk only.
    bool outputLocked() const noexcept { return outputLocked_; }
    void setOutputLocked(bool locked);
    bool transitioning() const noexcept { return transitioning_; }
    void setTransitioning(bool transitioning);
    // Hears every profile the rack applies, right after `profile` is set.
    std::function<void(const PlaybackProfile3&)> onChange;

    // One undoable edit of a copy of the profile.
    void edit(const Change& change);
    // true starts a drag group, false ends it: a drag leaves at most one step and one write.
    Q_INVOKABLE void drag(bool start);
    // false = undo, true = redo.
    Q_INVOKABLE bool canStep(bool forward) const;
    Q_INVOKABLE void history(bool forward);
    // Back to the defaults; a running route keeps its gain, mute and output.
    Q_INVOKABLE void reset();

    // Whether a new profile may be applied; a refusal sets `problem`.
    bool canApply(const PlaybackProfile3& next);
    // Writes `next` over `replacing`, the profile the file should hold for this application now.
    bool save(const PlaybackProfile3& next, const PlaybackProfile3& replacing);

signals:
    void profileChanged();
    void outputLockedChanged();
    void transitioningChanged();
    void problemChanged();
    void errorChanged();
    // Any of the above, and every drag start and end.
    void changed();

private:
    QString bundleIDText() const { return QString::fromStdString(bundleID_); }
    PlaybackProfileFields3 profileFields() const { return PlaybackProfileFields3(profile_); }
    QString problemName() const;
    void setProfile(PlaybackProfile3 profile);
    void setProblem(std::optional<Problem> problem);
    void record(const PlaybackProfile3& before, const PlaybackProfile3& after);
    void applied();

    std::string bundleID_;
    PlaybackProfile3 profile_;
    bool outputLocked_ = false;
    bool transitioning_ = false;
    std::filesystem::path url_;
    History commands_;
    std::optional<PlaybackProfile3> dragOrigin_;
    std::optional<Problem> problem_;
};

}  // namespace quillmar::appaudio
