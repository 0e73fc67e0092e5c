#pragma once

// Profiles files written by hand, so the reader is never checked against its own writer.

#include <string>
#include <vector>

namespace quillmar::appaudio::test {

// One profile object with every key; each argument replaces the text of one value.
struct ProfileText {
    std::string gain = "1";
    std::string muted = "false";
    std::string outputUID = "\"\"";
    std::string inserts = "[]";
    std::string bypassed = "false";
    std::string eq = R"({"lowDB":0,"midDB":0,"highDB":0,"bypassed":false})";
    std::string compressor = R"({"thresholdDB":-18,"ratio":3,"attackMS":8,"releaseMS":120,"bypassed":false})";

    std::string text() const {
        return "{\"gain\":" + gain + ",\"muted\":" + muted + ",\"outputUID\":" + outputUID + ",\"inserts\":" + inserts +
               ",\"bypassed\":" + bypassed + ",\"eq\":" + eq + ",\"compressor\":" + compressor + "}";
    }
};

struct Entry {
    std::string id;
    std::string profile;
};

inline std::string fileText(const std::vector<Entry>& entries, const std::string& version = "1") {
    std::string out = "{\"version\":" + version + ",\"profiles\":{";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) out += ",";
        out += "\"" + entries[i].id + "\":" + entries[i].profile;
    }
    return out + "}}";
}

}  // namespace quillmar::appaudio::test
