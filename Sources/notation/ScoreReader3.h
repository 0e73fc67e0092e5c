#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "document/Opus.h"

namespace quillmar::notation {

// One open or kept element. Compact on purpose: a hostile measure may hold millions of empty elements
// until it closes. Attributes and text live apart and exist only when the element has some, and
// children form a list of their own allocations, so a long list never has to be moved to grow.
class XMLNode3 {
public:
    using Attribute = std::pair<std::string, std::string>;

    XMLNode3() = default;
    explicit XMLNode3(std::string_view name) : name(name) {}
    XMLNode3(XMLNode3&&) noexcept = default;
    XMLNode3& operator=(XMLNode3&& other) noexcept;
    ~XMLNode3();

    std::string name;  // the local name

    // The children in document order.
    class Children {
    public:
        class iterator {
        public:
            using value_type = XMLNode3;
            using difference_type = std::ptrdiff_t;
            explicit iterator(const XMLNode3* at = nullptr) : at_(at) {}
            const XMLNode3& operator*() const { return *at_; }
            const XMLNode3* operator->() const { return at_; }
            iterator& operator++() {
                at_ = at_->next_.get();
                return *this;
            }
            friend bool operator==(const iterator&, const iterator&) = default;

        private:
            const XMLNode3* at_;
        };
        explicit Children(const XMLNode3* first) : first_(first) {}
        iterator begin() const { return iterator(first_); }
        iterator end() const { return iterator(); }

    private:
        const XMLNode3* first_;
    };
    Children children() const { return Children(first_.get()); }
    void append(XMLNode3&& child);

    const std::string& text() const;
    void setText(std::string text);
    void appendText(std::string_view more);
    const std::vector<Attribute>& attributes() const;
    void addAttribute(std::string_view key, std::string_view value);

    // The first child of that name.
    const XMLNode3* operator[](std::string_view child) const;
    // An attribute as delivered, never trimmed.
    const std::string* attr(std::string_view key) const;
    // The whole trimmed text as a decimal number (a leading "+" allowed); none when anything is left.
    std::optional<double> number() const;
    std::optional<std::int64_t> integer() const;

private:
    struct Extra {
        std::vector<Attribute> attrs;
        std::string text;
    };
    Extra& extra();
    void clear() noexcept;

    std::unique_ptr<Extra> extra_;
    std::unique_ptr<XMLNode3> first_;
    XMLNode3* last_ = nullptr;
    std::unique_ptr<XMLNode3> next_;
};

// Texts as numbers, wholly consumed: the building blocks of `XMLNode3::number` and `integer`, also for
// attributes, which are read untrimmed.
std::optional<double> readNumber(std::string_view text);
std::optional<std::int64_t> readInteger(std::string_view text);
// The text without leading and trailing Unicode white space and newlines.
std::string_view trimmed(std::string_view text);

// The reader behind `Exchange3::readXML`: the parser's callbacks feed it, it keeps only the element
// it is inside, and it builds the new project one measure at a time.
class ScoreReader3 {
public:
    struct Track {
        std::string name;
        std::int64_t gm = 0;
        std::string hint;
        bool kit = false;
        std::map<std::string, std::int64_t> keys;  // MIDI note number by MIDI instrument id
    };

    struct TieKey {
        std::string staff;
        std::int64_t pitch = 0;
        std::int64_t time = 0;  // millionths of a beat
        std::string sound;      // a kit note's own instrument, as several share one pad
        friend auto operator<=>(const TieKey& a, const TieKey& b) {
            return std::tie(a.staff, a.pitch, a.time, a.sound) <=> std::tie(b.staff, b.pitch, b.time, b.sound);
        }
        friend bool operator==(const TieKey&, const TieKey&) = default;
    };

    ScoreReader3();

    // The parser's events, local names only. A failure is recorded (the first one wins); the return
    // says whether the parse may go on.
    bool started(std::string_view name, const char** attributes);
    bool characters(std::string_view data);
    bool ended();

    // One finished measure of the part in progress.
    void readMeasure(const XMLNode3& node);
    // A note's, backup's or forward's duration in quarter notes.
    double duration(const XMLNode3& node) const;

    std::vector<XMLNode3> stack;
    std::int64_t count = 0;
    std::int64_t noteCount = 0;
    std::optional<std::string> failure;
    document::Opus score;
    std::map<std::string, Track> definitions;
    Track track;
    std::optional<document::Part3> part;
    std::string partID;
    std::int64_t measure = 0;
    double start = 0;
    double division = 1;
    std::int64_t n = 4;
    std::int64_t d = 4;
    std::int64_t transpose = 0;
    double currentTempo = 120;
    std::map<TieKey, std::map<std::string, std::size_t>> ties;

private:
    void fail(std::string_view message);
    void partStart(const XMLNode3& node);
    void partListEntry(const XMLNode3& node);
};

}  // namespace quillmar::notation
