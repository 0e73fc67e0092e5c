#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/BeatClock3.h"
#include "document/Opus.h"

namespace quillmar::editors {

// One automation lane of a track: its curve key, names, range, the grid line drawn dashed and the colour
// it takes in the classic skin.
struct AutomationLane3 {
    std::string_view key;
    std::string_view zh;
    std::string_view en;
    double lower;
    double upper;
    double middle;
    std::uint32_t classic;  // 0xRRGGBB
};

// The seven lanes, in the order of `Part3::channels`.
inline constexpr std::array<AutomationLane3, 7> automationLanes{{
    {"volume", "音量", "Volume", 0, 1.5, 1, 0xF4C376},
    {"pan", "声像", "Pan", -1, 1, 0, 0x89C7DB},
    {"sendA", "发送 A", "Send A", 0, 1, 0.5, 0xA6D8BE},
    {"sendB", "发送 B", "Send B", 0, 1, 0.5, 0xBFA0EA},
    {"expression", "表情", "Expression", 0, 1, 0.5, 0xF4A27C},
    {"pitch", "音高", "Pitch", -24, 24, 0, 0xE798B6},
    {"sustain", "延音踏板", "Sustain", 0, 1, 0.5, 0xD0D77B},
}};

// A closed range of beats or values.
struct Span3 {
    double lower = 0;
    double upper = 0;
    friend bool operator==(const Span3&, const Span3&) = default;
};

// Where the plot lies in the canvas and how its points map to beats and values.
struct AutomationPlot3 {
    double x = 42;
    double y = 24;
    double width = 1;
    double height = 1;
    Span3 time;
    Span3 values;

    // The plot inside a canvas of `w` × `h` points.
    static AutomationPlot3 make(double w, double h, Span3 time, Span3 values);

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    double px(double beat) const { return x + (beat - time.lower) / (time.upper - time.lower) * width; }
    double py(double value) const { return bottom() - (value - values.lower) / (values.upper - values.lower) * height; }
    double beat(double px) const { return time.lower + (time.upper - time.lower) * (px - x) / width; }
    double value(double py) const { return values.lower + (values.upper - values.lower) * (bottom() - py) / height; }
};

// The automation editor of one track. The host hands it the track, the beat clock and the cursor on every
// change and binds `apply` to the desk; the editor keeps only view state. A drag edits a private copy of
// the lane and commits once when it ends, so every gesture is one undo step.
class Automation3 {
public:
    using Apply = std::function<void(const document::Part3&)>;

    // A lane may hold no more points than this.
    static constexpr std::size_t pointLimit = 8192;
    // Points closer than this count as one beat.
    static constexpr double near = 1e-6;
    // A tap moves nothing until the finger travels further than this.
    static constexpr double deadZone = 2;
    // A point is hit when its drawn position lies closer than this to the touch.
    static constexpr double hitRadius = 15;
    // Guard points of a preset sit this far outside the window.
    static constexpr double guard = 1.0 / 960;

    struct Stroke {
        std::vector<document::Knot3> points;
        std::optional<std::size_t> index;
        Span3 window;
        std::optional<double> last;
    };

    Automation3(document::Part3 part, document::BeatClock3 clock, double at, Apply apply,
                std::vector<std::string> shapes = {"linear", "smooth", "hold"});

    // The host's inputs. A change of the track's id discards the selection and any stroke.
    void setPart(document::Part3 part);
    void setClock(document::BeatClock3 clock) { clock_ = std::move(clock); }
    void setAt(double at) { at_ = at; }
    const document::Part3& part() const { return part_; }
    const document::BeatClock3& clock() const { return clock_; }
    double at() const { return at_; }

    int lane() const { return lane_; }
    void setLane(int lane);
    int zoom() const { return zoom_; }
    void setZoom(int zoom);
    const std::string& shape() const { return shape_; }
    std::optional<double> selected() const { return selected_; }
    bool drawing() const { return drawing_; }
    // The Draw switch also lets go of the selection.
    void setDrawing(bool on);
    bool snap() const { return snap_; }
    void setSnap(bool on) { snap_ = on; }
    const std::optional<Stroke>& edit() const { return edit_; }
    bool confirmClear() const { return confirmClear_; }
    void setConfirmClear(bool on) { confirmClear_ = on; }
    const std::vector<std::string>& shapes() const { return shapes_; }

    const AutomationLane3& laneInfo() const { return automationLanes[static_cast<std::size_t>(lane_)]; }
    Span3 range() const { return {laneInfo().lower, laneInfo().upper}; }
    // The stroke's points during a gesture, else the lane's committed points.
    const std::vector<document::Knot3>& points() const;
    // The committed points of a lane (empty when absent).
    const std::vector<document::Knot3>& committed(int lane) const;
    // The selected point, found by exact beat.
    std::optional<document::Knot3> active() const;
    Span3 window() const;
    // The shape shown as current: the selected point's, else the one for new points.
    std::string currentShape() const;

    std::string zoomName(bool english) const;
    static std::string zoomName(int zoom, bool english);
    std::string readout() const;
    std::string label(double value) const { return label(lane_, value); }
    static std::string label(int lane, double value);
    static std::string shapeName(std::string_view shape, bool english);

    // The bar that holds `beat`: the last bar starting at or before it, within the bar list (0 without bars).
    static std::size_t barAt(const document::BeatClock3& clock, double beat);

    // One change of a drag that began at `start` and is now at `location`, in canvas points.
    void change(const AutomationPlot3& plot, double startX, double startY, double x, double y);
    // The end of the drag: commits the stroke, if any, and clears it.
    void end();

    // Replaces the visible window by a preset: true a crescendo, false a diminuendo, none the default.
    void ramp(std::optional<bool> up);
    void setShape(const std::string& shape);
    void removeSelected();
    // The clear confirmation's destructive button.
    void clear();
    // Hands the track, with the lane set to `points`, to `apply` unless nothing would change.
    void commit(const std::vector<document::Knot3>& points);

private:
    document::Part3 part_;
    document::BeatClock3 clock_;
    double at_ = 0;
    Apply apply_;
    std::vector<std::string> shapes_;

    int lane_ = 0;
    int zoom_ = 0;
    std::string shape_ = "linear";
    std::optional<double> selected_;
    bool drawing_ = false;
    bool snap_ = false;
    std::optional<Stroke> edit_;
    bool confirmClear_ = false;
};

}  // namespace quillmar::editors
