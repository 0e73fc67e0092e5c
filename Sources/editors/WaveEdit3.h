#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "core/Uuid.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"
#include "engine/Peaks3.h"
#include "transcription/AudioScore3.h"
#include "transcription/AudioScorePanel3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::editors {

// One vertical stroke of the waveform: x, then the top and bottom in canvas points.
struct WaveColumn3 {
    double x;
    double top;
    double bottom;
};

// The waveform of the stretch viewStart … viewEnd (fractions of the clip) of a clip over its recording's
// peaks, in a canvas of w × h: at most 4,096 columns, each the extremes of the bins under it. Empty for a
// degenerate canvas or empty peaks.
std::vector<WaveColumn3> waveColumns(const engine::Peaks3& peaks, const document::Clip3& clip, double viewStart,
                                     double viewEnd, double w, double h);
// The fade envelope: 101 points (x, y) across the canvas.
std::vector<std::pair<double, double>> fadeEnvelope(const document::Clip3& clip, double viewStart, double viewEnd,
                                                    double w, double h);

// The clip editor of one audio track. It lives as long as the focus stays on that track; the host gives it
// the track as last committed after every commit. Every change of clips is one hand-over to `apply`.
class WaveEdit3 : public QObject {
    Q_OBJECT

public:
    using Apply = std::function<void(const document::Part3&)>;
    using Reader = std::function<engine::Peaks3(const Bytes&, std::stop_token)>;

    static constexpr std::size_t clipLimit = 512;
    // The longest a preview may be left to stop on its own.
    static constexpr double longestPreview = 900;

    struct Services {
        // Reads the peaks of a recording; runs on a worker thread.
        Reader read;
        // A fresh player for each preview, since a stopped one stays silent.
        std::function<std::unique_ptr<transcription::ScorePlayer>()> player;
    };

    WaveEdit3(desk::Desk3& desk, document::Part3 part, document::BeatClock3 clock, double at, Apply apply,
              Services services = {}, QObject* parent = nullptr);
    ~WaveEdit3() override;

    // The host's inputs after a commit, an undo or a cursor move.
    void setPart(document::Part3 part);
    void setClock(document::BeatClock3 clock) { clock_ = std::move(clock); }
    void setAt(double at) { at_ = at; }
    const document::Part3& part() const { return part_; }
    const document::BeatClock3& clock() const { return clock_; }
    double at() const { return at_; }

    // The chosen clip, else the track's first; none on a track without clips.
    const document::Clip3* current() const;
    void choose(const Uuid& id);

    double a() const { return a_; }
    double b() const { return b_; }
    double viewStart() const { return viewStart_; }
    double viewEnd() const { return viewEnd_; }
    const std::optional<engine::Peaks3>& peaks() const { return peaks_; }
    const std::string& message() const { return message_; }
    const std::string& errorText() const { return errorText_; }
    void clearError();
    const std::optional<document::Clip3>& clipboard() const { return clipboard_; }
    bool playing() const { return player_ != nullptr; }
    const std::optional<transcription::AudioSelection3>& transcription() const { return transcription_; }
    void closeTranscription() { transcription_.reset(); }

    // A drag across the waveform, in canvas points of a canvas `w` wide.
    void drag(double startX, double x, double w);
    // Sets the selection directly, for hosts and tests; clamped into the view.
    void select(double a, double b);

    // The tools, in the tool row's order.
    void preview();
    void transcribe();
    void selectAll();
    void zoomIn();
    void trim();
    void split();
    void cut();
    void copy();
    void paste(bool atEnd);
    void moveToCursor();
    void toggleMute();
    void removeClip();
    // The three sliders at release: gain, fade in, fade out.
    enum class Field { gain, fadeIn, fadeOut };
    void setField(Field field, double value);
    // A slider's upper bound for the current clip.
    double maximum(Field field) const;

    // Ends a running preview.
    void stop();

    // Texts of the view, in the interface language of the moment.
    std::string chip(std::size_t index, bool english) const;
    std::string info(bool english) const;

signals:
    void changed();

private:
    void load(const document::Clip3* clip);
    void landed(std::uint64_t generation, std::optional<engine::Peaks3> peaks, std::string message);
    void refresh();
    // Puts `fresh` in the place of `old` (appends it without one) and commits; throws `OpusError`.
    void replace(const document::Clip3* old, std::vector<document::Clip3> fresh);
    void inPlace(const std::function<void(document::Clip3&)>& edit);
    // Runs a tool, putting its failure into the alert.
    void attempt(const std::function<void()>& tool);
    void started(std::uint64_t audition, double length, std::optional<std::string> message);

    desk::Desk3& desk_;
    document::Part3 part_;
    document::BeatClock3 clock_;
    double at_ = 0;
    Apply apply_;
    Services services_;

    std::optional<Uuid> selected_;
    std::optional<Uuid> loaded_;
    std::optional<document::Clip3> clipboard_;
    std::optional<transcription::AudioSelection3> transcription_;
    double a_ = 0;
    double b_ = 1;
    double viewStart_ = 0;
    double viewEnd_ = 1;
    std::optional<engine::Peaks3> peaks_;
    std::string message_;
    std::string errorText_;
    bool loadedOnce_ = false;

    std::uint64_t generation_ = 0;
    std::shared_ptr<std::stop_source> reading_;

    std::unique_ptr<transcription::ScorePlayer> player_;
    std::uint64_t audition_ = 0;  // the running preview's number; 0 when none
    std::uint64_t auditions_ = 0;
    QTimer stopTask_;
};

}  // namespace quillmar::editors
