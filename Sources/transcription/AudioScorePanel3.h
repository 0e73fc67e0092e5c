#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "transcription/AudioScore3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::transcription {

// The drawing of the note roll, a pure function of the notes and the box: one band per black-key row,
// one rectangle per note, names only where they fit.
struct RollGeometry {
    struct Band {
        double y = 0, height = 0;
    };
    struct Box {
        double x = 0, y = 0, width = 0, height = 0;
        double opacity = 1;
        bool selected = false;
        std::string name;  // empty when the note is too small to carry it
    };
    int bottom = 0, top = 0;
    double rowHeight = 0;
    std::vector<Band> bands;
    std::vector<Box> notes;
    std::string label;  // the accessibility text: the names of the first 32 notes

    // Notes less certain than this are drawn pale, so the user checks them first.
    static constexpr double paleness = 0.85;
    static constexpr std::size_t labelNames = 32;

    static RollGeometry make(const std::vector<Event>& events, std::int64_t index, double width, double height,
                             double passage);
};

// "%d notes · %.2f s" in either language, the same whatever the locale.
std::string countLine(std::size_t notes, double seconds, bool english);

// The voices the panel offers, as catalogue indexes.
const std::vector<std::int64_t>& panelVoices();

// The player of one preview: `Preview3` in the program, a hand-driven one in tests.
class ScorePlayer {
public:
    using Ready = std::function<void(std::optional<std::string> message)>;
    virtual ~ScorePlayer() = default;
    virtual void run(Bytes data, double from, double length, float level, std::string device, Ready ready) = 0;
    virtual void stop() = 0;
};

// The review panel's state: detection, the review of the notes, the two previews and the insert.
class AudioScorePanel3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(QString clipName READ clipName CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(QString position READ position NOTIFY changed)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY changed)
    Q_PROPERTY(int instrument READ instrument WRITE setInstrument NOTIFY changed)
    Q_PROPERTY(int playing READ playingValue NOTIFY changed)  // -1 none, 0 the recording, 1 the notes
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY changed)
    Q_PROPERTY(bool canNext READ canNext NOTIFY changed)
    Q_PROPERTY(bool canLower READ canLower NOTIFY changed)
    Q_PROPERTY(bool canRaise READ canRaise NOTIFY changed)
    Q_PROPERTY(bool canReset READ canReset NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(QVariantList voices READ voices NOTIFY changed)
    Q_PROPERTY(double passage READ passage CONSTANT)
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    // What the panel uses of the world, replaceable in tests.
    struct Services {
        std::function<std::vector<Event>(const AudioSelection3&, std::stop_token)> detect;
        std::function<Bytes(const AudioSelection3&, const MelodyReview3&, std::int64_t, std::stop_token)> render;
        std::function<std::unique_ptr<ScorePlayer>()> player;
        // Runs the callback after that many seconds on the monotonic clock, on the main thread.
        std::function<void(double, std::function<void()>)> after;
    };

    AudioScorePanel3(desk::Desk3& desk, AudioSelection3 selection, Services services = {}, QObject* parent = nullptr);
    ~AudioScorePanel3() override;

    const AudioSelection3& selection() const noexcept { return selection_; }
    const MelodyReview3& review() const noexcept { return review_; }
    bool loading() const noexcept { return loading_; }
    const std::string& error() const noexcept { return error_; }
    QString errorText() const;
    QString clipName() const { return QString::fromStdString(selection_.clip.name); }
    int count() const noexcept { return static_cast<int>(review_.events.size()); }
    int index() const noexcept { return static_cast<int>(review_.index); }
    bool hasSelection() const noexcept { return review_.valid(); }
    QString position() const;
    QString selectedName() const;
    int instrument() const noexcept { return static_cast<int>(instrument_); }
    void setInstrument(int instrument);
    const std::optional<bool>& playing() const noexcept { return playing_; }
    int playingValue() const noexcept { return playing_ ? (*playing_ ? 1 : 0) : -1; }
    bool hasPlayer() const noexcept { return player_ != nullptr; }
    bool auditioning() const noexcept { return audition_ != 0; }
    bool canPrevious() const;
    bool canNext() const;
    bool canLower() const;
    bool canRaise() const;
    bool canReset() const { return review_.corrected(); }
    bool canAdd() const { return !review_.events.empty(); }
    QVariantList voices() const;
    double passage() const noexcept { return selection_.length(); }
    int revision() const noexcept { return revision_; }

    Q_INVOKABLE QVariantMap roll(double width, double height) const;
    Q_INVOKABLE QString countText(bool english) const;

    // Starts detection unless one runs or has finished; the view calls it each time it is shown.
    Q_INVOKABLE void appear();
    // Stops every preview and a running detection, whose result is then dropped; the view calls it when
    // it goes.
    Q_INVOKABLE void disappear();

    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void lower() { semitone(-1); }
    Q_INVOKABLE void raise() { semitone(1); }
    Q_INVOKABLE void reset();
    Q_INVOKABLE void tap(double x, double width);
    Q_INVOKABLE void play(bool notes);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void add();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // The sheet should close.
    void dismissed();

private slots:
    void touch();

private:
    void semitone(int step);
    void select(std::int64_t index);
    void start(ScorePlayer* player, std::uint64_t audition, Bytes data, double from, double length);
    void ready(std::uint64_t audition, double length, std::optional<std::string> message);
    void fail(std::exception_ptr error);

    desk::Desk3& desk_;
    AudioSelection3 selection_;
    Services services_;
    MelodyReview3 review_;
    std::int64_t instrument_ = 0;
    bool loading_ = true;
    std::string error_;
    std::unique_ptr<ScorePlayer> player_;
    std::optional<bool> playing_;
    std::uint64_t audition_ = 0;  // the running preview's number; 0 when none
    std::uint64_t auditions_ = 0;
    bool detecting_ = false;  // a detection runs and has not been stopped
    std::stop_source detection_;
    std::stop_source render_;
    std::vector<std::jthread> workers_;
    int revision_ = 0;
};

}  // namespace quillmar::transcription
