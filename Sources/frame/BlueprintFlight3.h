#pragma once

// The camera of the rig blueprint and its animated flight from one view to another.
namespace quillmar::frame {

struct BlueprintViewport3 {
    struct Point {
        double x = 0;
        double y = 0;

        friend bool operator==(const Point&, const Point&) = default;
    };

    double zoom = 1;
    Point pan;

    friend bool operator==(const BlueprintViewport3&, const BlueprintViewport3&) = default;
};

struct BlueprintFlight3 {
    BlueprintViewport3 start;
    BlueprintViewport3 end;
    double began = 0;     // seconds, on the clock `sample` is given
    double duration = 0;  // seconds

    struct Sample {
        BlueprintViewport3 camera;
        bool finished = false;
    };

    // The camera at time `t`, eased with smoothstep; from `began` + `duration` on (and for a flight
    // without duration) the end, finished.
    Sample sample(double t) const;
};

}  // namespace quillmar::frame
