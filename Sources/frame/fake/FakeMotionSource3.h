#pragma once

#include <optional>

#include "frame/ReduceMotion3.h"

namespace quillmar::frame {

// A desktop setting that tests change at will.
class FakeMotionSource3 final : public MotionSource3 {
public:
    explicit FakeMotionSource3(std::optional<bool> reduced = std::nullopt) : value_(reduced) {}
    std::optional<bool> reduced() const override { return value_; }
    void set(std::optional<bool> reduced) {
        value_ = reduced;
        emit changed();
    }

private:
    std::optional<bool> value_;
};

}  // namespace quillmar::frame
