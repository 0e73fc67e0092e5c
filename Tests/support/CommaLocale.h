#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/Tools.h"

namespace quillmar::testing {

// The C library's locale switched to one that writes decimal commas (German rules, compiled into a
// folder of its own, so the machine needs no installed locale) while this object lives. The program runs
// in the user's locale, as Qt sets it at start-up; texts that must keep a full stop are checked under it.
class CommaLocale {
public:
    explicit CommaLocale(int category = LC_ALL) : category_(category) {
        made_ = runTool({"localedef", "-i", "de_DE", "-f", "UTF-8", "-c", folder_.file("de_DE.UTF-8")});
        const char* was = std::getenv("LOCPATH");
        hadPath_ = was != nullptr;
        savedPath_ = was ? was : "";
        setenv("LOCPATH", folder_.path().c_str(), 1);
        before_ = std::setlocale(category_, nullptr);
        active_ = std::setlocale(category_, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() {
        std::setlocale(category_, before_.c_str());
        if (hadPath_) setenv("LOCPATH", savedPath_.c_str(), 1);
        else unsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // The locale is in force and really writes "1,5" for 1.5.
    bool active() const {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        return active_ && std::string(probe) == "1,5";
    }
    // What localedef said, for a failure message.
    std::string output() const { return made_.output(); }

private:
    int category_;
    TempFolder folder_;
    ToolRun made_;
    bool hadPath_ = false;
    std::string savedPath_;
    std::string before_;
    bool active_ = false;
};

}  // namespace quillmar::testing
