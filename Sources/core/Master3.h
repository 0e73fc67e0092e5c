#pragma once

#include "core/Json.h"

namespace quillmar {

// The project's master bus settings. The defaults are those of a blank project.
struct Master3 {
    double gainDB = 0;       // make-up gain after the equalizer, −60 … 24
    double threshold = -12;  // compressor threshold in dBFS, −80 … 0
    double ratio = 2;        // ratio : 1, 1 … 40
    double ceiling = -1;     // limiter and true-peak ceiling in dBFS, −30 … 0
    double lowDB = 0;        // low shelf at 160 Hz, −24 … 24
    double midDB = 0;        // peak at 1,200 Hz, −24 … 24
    double highDB = 0;       // high shelf at 6,000 Hz, −24 … 24

    // Every field within its inclusive range; NaN and infinities fail.
    bool valid() const;

    json::Value toJson() const;
    static Master3 fromJson(const json::In& in);

    friend bool operator==(const Master3&, const Master3&) = default;
};

}  // namespace quillmar
