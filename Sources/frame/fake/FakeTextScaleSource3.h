#pragma once

#include <optional>

#include "frame/TextSize3.h"

namespace quillmar::frame {

// A desktop text-scaling factor that tests change at will.
class FakeTextScaleSource3 final : public TextScaleSource3 {
public:
    explicit FakeTextScaleSource3(std::optional<double> factor = std::nullopt) : value_(factor) {}
    std::optional<double> factor() const override { return value_; }
    void set(std::optional<double> factor) {
        value_ = factor;
        emit changed();
    }

private:
    std::optional<double> value_;
};

}  // namespace quillmar::frame
