#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"

namespace quillmar::automation {

// What an automation agent can do with the program, task by task, and the action sets live control
// admits requests by.
struct AgentCapabilities3 {
    enum class Coverage { available, partial, none };

    struct Task {
        Coverage cli = Coverage::none;
        Coverage js = Coverage::none;
        std::vector<std::string> commands;
        std::vector<std::string> methods;
        std::vector<std::string> live;
        std::vector<std::string> edits;
        std::vector<std::string> invitation;

        json::Value json() const;
    };

    static std::string_view raw(Coverage coverage);
    static std::optional<Coverage> parseCoverage(std::string_view raw);

    static const std::map<std::string, Task, std::less<>>& tasks();
    static const std::set<std::string, std::less<>>& fullActions();
    static const std::set<std::string, std::less<>>& invitationActions();
    static const std::set<std::string, std::less<>>& revisionActions();

    // The report of one task, or of all when none is named. Throws `ScoreError` for an unknown task.
    static json::Value report(const std::optional<std::string>& task);
};

}  // namespace quillmar::automation
