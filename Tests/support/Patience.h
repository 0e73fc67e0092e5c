#pragma once

// How long a test waits for a condition before it calls it a fault.

namespace quillmar::testing {

// Views answer in well under a second, but CI runs on a shared, loaded machine where drawing, analysing,
// writing a file or starting audio can take many seconds. A wait ends as soon as its condition holds, so
// only a failing test pays for the bound.
inline constexpr int patience = 30'000;

}  // namespace quillmar::testing
