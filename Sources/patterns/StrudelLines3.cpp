/*
 * Provides the line table, go-to-line and text search for pattern text, all in UTF-16 offsets of
 * the source. Search folds both the text and the query into code points that remember where they
 * came from, compares those, and maps each hit back to source offsets. A match can therefore be
 * passed back as the next selection.
 */
#include "patterns/StrudelLines3.h"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <string>

namespace quillmar::patterns {

namespace {

bool breaks(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The text as search sees it: each code point case-folded and decomposed (the program's fold, in its
// decomposed form), with the UTF-16 offset each folded unit came from.
struct Folded {
    // The three vectors run in parallel, and `from` never decreases.
    std::vector<char32_t> units;
    std::vector<qsizetype> from;  // the source offset of each unit
    std::vector<bool> first;      // the unit begins its code point's folding
    qsizetype size = 0;
};

// One code point may give several units: a precomposed é becomes e and U+0301, both with the same
// `from`, and only the e is marked `first`.
Folded folded(QStringView text) {
    Folded out;
    out.size = text.size();
    utf8proc_int32_t buffer[32];
    for (qsizetype i = 0; i < text.size();) {
        char32_t cp = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        } else if (text[i].isSurrogate()) {
            cp = 0xFFFD;  // a lone surrogate matches nothing but itself in spirit: the replacement
        }
        int last = 0;
        utf8proc_ssize_t n = utf8proc_decompose_char(
            static_cast<utf8proc_int32_t>(cp), buffer, 32,
            utf8proc_option_t(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD), &last);
        // On an error, or when the result does not fit the buffer, the code point stands for
        // itself, so no source text drops out of the table.
        if (n < 0 || n > 32) {
            buffer[0] = static_cast<utf8proc_int32_t>(cp);
            n = 1;
        }
        for (utf8proc_ssize_t k = 0; k < n; ++k) {
            out.units.push_back(static_cast<char32_t>(buffer[k]));
            out.from.push_back(i);
            out.first.push_back(k == 0);
        }
        i += width;
    }
    return out;
}

bool combining(char32_t cp) { return utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->combining_class != 0; }

// Matches of `needle` in `hay` that begin and end on whole code points and do not end inside a combining
// sequence, within source offsets [from, to).
std::vector<StrudelMatch3> matches(const Folded& hay, const std::vector<char32_t>& needle, qsizetype from, qsizetype to) {
    std::vector<StrudelMatch3> out;
    if (needle.empty() || hay.units.size() < needle.size()) return out;
    // Advances one unit at a time, so overlapping matches are listed too: "aa" in "aaa" is found
    // at 0 and at 1.
    for (std::size_t i = 0; i + needle.size() <= hay.units.size(); ++i) {
        if (!hay.first[i] || hay.from[i] < from) continue;
        if (!std::equal(needle.begin(), needle.end(), hay.units.begin() + static_cast<std::ptrdiff_t>(i))) continue;
        const std::size_t end = i + needle.size();
        // Keeps a plain e from matching part of é: in the folded precomposed form the next unit is
        // not `first`, and in the typed pair it is a combining mark.
        if (end < hay.units.size() && (!hay.first[end] || combining(hay.units[end]))) continue;
        const qsizetype stop = end < hay.units.size() ? hay.from[end] : hay.size;
        // The end offset never decreases as i grows, so no later match could fit either.
        if (stop > to) break;
        out.push_back({hay.from[i], stop - hay.from[i]});
    }
    return out;
}

}  // namespace

StrudelLines3::StrudelLines3(QStringView text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (!breaks(c)) continue;
        // Takes CR LF as one break: "a\r\nb" gives the starts 0 and 3.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        const qsizetype next = i + 1;
        if (next < n) starts.push_back(next);
        else if (c != 0x85) starts.push_back(next);  // the empty last line after a final break
    }
}

std::size_t StrudelLines3::line(qsizetype offset) const {
    const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    return it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin() - 1);
}

std::optional<qsizetype> lineStart(QStringView query, const StrudelLines3& lines) {
    if (query.isEmpty()) return std::nullopt;
    const std::string ascii = query.toString().toStdString();
    // std::from_chars accepts a minus but no plus, so a leading plus is skipped by hand.
    std::size_t skip = ascii[0] == '+' ? 1 : 0;
    long long number = 0;
    const char* begin = ascii.data() + skip;
    const char* end = ascii.data() + ascii.size();
    if (begin == end || *begin == '+') return std::nullopt;
    const auto parsed = std::from_chars(begin, end, number);
    // Trailing characters, as in "12a", leave ptr short of the end, and a number too large for
    // long long sets ec. A negative number parses and is turned away by the range check below.
    if (parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;
    if (number < 1 || number > static_cast<long long>(lines.starts.size())) return std::nullopt;
    return lines.starts[static_cast<std::size_t>(number - 1)];
}

std::optional<StrudelMatch3> findText(QStringView text, QStringView query, StrudelMatch3 selection, bool backwards) {
    if (query.isEmpty() || selection.location < 0 || selection.length < 0 ||
        selection.location + selection.length > text.size())
        return std::nullopt;
    const Folded hay = folded(text);
    const std::vector<char32_t> needle = folded(query).units;
    const qsizetype start = selection.location, end = selection.location + selection.length;
    // Searching forwards from the selection's end makes a repeated search move on from the current
    // match.
    auto found = backwards ? matches(hay, needle, 0, start) : matches(hay, needle, end, text.size());
    // The second pass covers the whole text, so a sole match that is already selected is found
    // again.
    if (found.empty()) found = matches(hay, needle, 0, text.size());
    if (found.empty()) return std::nullopt;
    return backwards ? found.back() : found.front();
}

}  // namespace quillmar::patterns
