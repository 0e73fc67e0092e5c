// Notes laid out as notation: cut at barlines into tied pieces, gathered into chords and voices, and
// matched to written values. Shared by the MusicXML writer and the printable pages.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Text.h"
#include "notation/Exchange3.h"

namespace quillmar::Exchange3 {

using document::Part3;
using document::Tone3;
using notation::ExchangeError3;
namespace messages = notation::messages;

namespace {

constexpr std::size_t chordLimit = 128;
constexpr std::size_t voiceLimit = 64;

std::int64_t tick(double beats) { return static_cast<std::int64_t>(std::llround(beats * 960.0)); }

}  // namespace

std::vector<std::vector<Fragment>> partition(const Part3& part, const std::vector<std::int64_t>& starts,
                                             std::int64_t& budget) {
    const std::size_t measures = starts.empty() ? 0 : starts.size() - 1;
    std::vector<std::vector<Fragment>> result(measures);
    if (measures == 0) return result;
    const std::int64_t end = starts.back();
    std::vector<const Tone3*> order;
    order.reserve(part.notes->size());
    for (const Tone3& note : *part.notes) order.push_back(&note);
    std::stable_sort(order.begin(), order.end(), [](const Tone3* a, const Tone3* b) { return a->start < b->start; });
    std::size_t i = 0;
    for (const Tone3* note : order) {
        const std::int64_t s = std::min(tick(note->start), end - 1);
        const std::int64_t e = std::max(std::min(tick(note->start + note->duration), end), s + 1);
        while (i + 1 < measures && starts[i + 1] <= s) ++i;
        for (std::size_t k = i; k < measures && starts[k] < e; ++k) {
            if (budget <= 0) throw ExchangeError3(messages::ties);
            --budget;
            result[k].push_back({std::max(s, starts[k]) - starts[k], std::min(e, starts[k + 1]) - starts[k], *note,
                                 s < starts[k], starts[k + 1] < e});
        }
    }
    return result;
}

std::vector<Voice> voices(const std::vector<Fragment>& fragments) {
    std::vector<const Fragment*> sorted;
    sorted.reserve(fragments.size());
    for (const Fragment& f : fragments) sorted.push_back(&f);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Fragment* a, const Fragment* b) {
        if (a->start != b->start) return a->start < b->start;
        if (a->end != b->end) return a->end > b->end;
        return a->note.pitch < b->note.pitch;
    });
    std::vector<Group> groups;
    for (const Fragment* f : sorted) {
        if (!groups.empty() && groups.back().start == f->start && groups.back().end == f->end) {
            if (groups.back().notes.size() >= chordLimit) throw ExchangeError3(messages::chord);
            groups.back().notes.push_back(*f);
        } else {
            groups.push_back({f->start, f->end, {*f}});
        }
    }
    std::vector<Voice> result;
    for (Group& group : groups) {
        auto fits = std::find_if(result.begin(), result.end(),
                                 [&](const Voice& v) { return v.empty() || v.back().end <= group.start; });
        if (fits != result.end()) {
            fits->push_back(std::move(group));
            continue;
        }
        if (result.size() >= voiceLimit) throw ExchangeError3(messages::voices);
        result.push_back({std::move(group)});
    }
    if (result.empty()) result.emplace_back();
    return result;
}

const Value& value(std::int64_t ticks) {
    const auto& table = values();
    const Value* best = &table.front();
    std::int64_t distance = std::abs(best->ticks - ticks);
    for (const Value& v : table) {
        const std::int64_t d = std::abs(v.ticks - ticks);
        if (d < distance) {
            best = &v;
            distance = d;
        }
    }
    return *best;
}

std::string kind(std::int64_t ticks) {
    for (const Value& v : values()) {
        if (v.ticks != ticks) continue;
        std::string text = "<type>" + v.type + "</type>";
        if (v.dot) text += "<dot/>";
        if (v.triplet) text += "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
        return text;
    }
    return {};
}

bool bass(const Part3& part) {
    if (part.instrument == 3) return false;
    static constexpr std::int64_t low[] = {2, 11, 12, 16, 19, 20, 21, 43, 44, 45, 46};
    if (std::find(std::begin(low), std::end(low), part.instrument) != std::end(low)) return true;
    const auto& notes = *part.notes;
    const std::size_t count = std::min<std::size_t>(notes.size(), 64);
    if (count == 0) return false;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += notes[i].pitch;
    return sum < 56 * static_cast<std::int64_t>(count);
}

std::string escaped(std::string_view raw) {
    // Repaired first, so the code point walk below only ever meets well-formed sequences.
    const std::string text = text::validUtf8(raw) ? std::string(raw) : text::replacingInvalidUtf8(raw);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n') continue;
        // U+FFFE and U+FFFF: EF BF BE / EF BF BF.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
            i += 2;
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += static_cast<char>(c);
        }
    }
    return out;
}

std::string real(double v) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos && std::isfinite(v)) text += ".0";
    return text;
}

}  // namespace quillmar::Exchange3
