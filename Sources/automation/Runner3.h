#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::automation {

// The project runner of "--cli studio": builds, validates and exports projects, and answers questions
// about a phrase of a project file. Every answer is one line of JSON on standard output; every refusal is
// one thrown error.
struct Runner3 {
    // Points where tests step in; each runs on the runner's worker thread.
    struct Hooks {
        std::function<void()> beforeSourceCheck;  // after the renders, before the source is read again
        std::function<void()> beforeMove;         // before the finished folder is moved into place
        std::function<void()> render;             // at every render
        std::function<void()> workFolderMade;     // once the locked work folder has its name beside the output
    };

    // Runs `execute` on a worker while this (the main) thread serves its event loop, then returns or
    // rethrows the run's error here.
    static void main(const std::vector<std::string>& arguments);
    // The run itself, on the calling thread.
    static void execute(const std::vector<std::string>& arguments, const Hooks& hooks = {});

    // The usage text, without a final line feed.
    static std::string_view usage();
};

}  // namespace quillmar::automation
