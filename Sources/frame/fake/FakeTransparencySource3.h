#pragma once

#include <optional>

#include "frame/ReduceTransparency3.h"

namespace quillmar::frame {

// A desktop high-contrast preference that tests change at will.
class FakeTransparencySource3 final : public TransparencySource3 {
public:
    explicit FakeTransparencySource3(std::optional<bool> opaque = std::nullopt) : value_(opaque) {}
    std::optional<bool> opaque() const override { return value_; }
    void set(std::optional<bool> opaque) {
        value_ = opaque;
        emit changed();
    }

private:
    std::optional<bool> value_;
};

}  // namespace quillmar::frame
