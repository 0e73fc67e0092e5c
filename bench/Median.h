#pragma once

// The middle of repeated timings: one slow run (a page fault, another process on a shared core) moves it
// less than it moves a mean.

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <vector>

namespace quillmar::bench {

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds of the median run of `work`, which is given the run's index when it takes one.
template <typename F>
double medianSeconds(int runs, F&& work) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(std::max(runs, 0)));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if constexpr (std::is_invocable_v<F&, int>)
            work(i);
        else
            work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return median(std::move(times));
}

}  // namespace quillmar::bench
