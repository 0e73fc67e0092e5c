#pragma once

#include <QObject>

#include <cstdint>
#include <map>

#include "strings/StringWire3.h"

namespace quillmar::strings {

// The vibrating voices of a board, one per wire id. Every change is published with `voicesChanged`;
// only the string-picking state writes voices, the layers read them.
class StringMotion3 : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::map<std::int64_t, StringVoice3>& voices() const noexcept { return voices_; }
    const StringVoice3* voice(std::int64_t wire) const;

    // Replaces the wire's voice.
    void set(std::int64_t wire, const StringVoice3& voice);
    // Damps a freely ringing voice that has begun and not yet ended.
    void damp(std::int64_t wire, double at);
    // Removes every voice (publishing only when there were any).
    void reset();
    // Removes the voices that have ended by `at` (publishing only when one has).
    void expire(double at);

signals:
    void voicesChanged();

private:
    std::map<std::int64_t, StringVoice3> voices_;
};

}  // namespace quillmar::strings
