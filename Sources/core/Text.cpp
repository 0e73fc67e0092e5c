/*
 * Checks, repairs, converts and measures UTF-8 text, and prepares it for searching, titles and
 * display. A strict decoder at the bottom drives validation, repair, UTF-16 conversion and the
 * cluster walk; utf8proc supplies grapheme breaks, categories, folding and composition. Functions
 * that must cope with damaged input either run it through the repair step first, as titles and
 * search do, or treat a decoding failure as a case of its own. No function keeps state between
 * calls, and the prefix functions return views into the caller's text, which has to outlive them.
 */
#include "core/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <utf8proc.h>

namespace quillmar::text {

namespace {

// Decodes one strictly valid code point at `i`; returns its length in bytes, or 0 if the bytes there
// are not valid UTF-8.
std::size_t decode(std::string_view s, std::size_t i, char32_t& out) noexcept {
    // The bytes are read as unsigned because plain char may be signed, and 0xC3 would then compare
    // as a negative number. The caller must pass `i` below the size, as byte 0 is read before any
    // length check.
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    std::size_t left = s.size() - i;
    unsigned char b0 = at(0);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    // C0 and C1 are left out because they could only start overlong forms of ASCII. Example: C3 A9
    // gives (0x03 << 6) | 0x29 = U+00E9.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (left < 2 || !cont(at(1))) return 0;
        out = (char32_t(b0 & 0x1F) << 6) | (at(1) & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        // The length test comes before any further byte is read, so a sequence cut off by the end
        // of the text is reported as invalid instead of being read past its end.
        if (left < 3) return 0;
        unsigned char b1 = at(1);
        // E0 needs A0..BF (no overlongs), ED needs 80..9F (no surrogates).
        unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (b1 < lo || b1 > hi || !cont(at(2))) return 0;
        out = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | (at(2) & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4) return 0;
        unsigned char b1 = at(1);
        // F0 needs 90..BF (no overlongs), F4 needs 80..8F (nothing above U+10FFFF).
        unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (b1 < lo || b1 > hi || !cont(at(2)) || !cont(at(3))) return 0;
        // Three, six, six and six payload bits are joined: F0 9F 98 80 gives 0x1F000 + 0x600 =
        // U+1F600.
        out = (char32_t(b0 & 0x07) << 18) | (char32_t(b1 & 0x3F) << 12) | (char32_t(at(2) & 0x3F) << 6) |
              (at(3) & 0x3F);
        return 4;
    }
    return 0;
}

// Walks the text cluster by cluster, calling f(end) with the byte offset at which each cluster ends;
// stops early when f returns false.
template <class F>
void eachCluster(std::string_view s, F&& f) {
    // Break state that utf8proc carries across code points, needed where a pair alone does not
    // decide, as in a flag made of two regional indicators or a joined emoji sequence.
    std::int32_t state = 0;
    utf8proc_int32_t previous = 0;
    bool first = true;
    bool previousInvalid = false;
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        std::size_t n = decode(s, i, cp);
        bool invalid = n == 0;
        // A bad byte advances the walk by one, so the loop always moves on. A cut-off E2 82 is
        // therefore two clusters here, although `replacingInvalidUtf8` turns it into a single
        // U+FFFD.
        if (invalid) n = 1;
        utf8proc_int32_t current = invalid ? 0xFFFD : static_cast<utf8proc_int32_t>(cp);
        // An invalid byte stands alone: there is always a break before and after it.
        if (!first && (invalid || previousInvalid || utf8proc_grapheme_break_stateful(previous, current, &state))) {
            // The code point at `i` opens a new cluster, so the state starts afresh and `i` is
            // reported as the end of the cluster before it.
            state = 0;
            if (!f(i)) return;
        }
        first = false;
        previous = current;
        previousInvalid = invalid;
        i += n;
    }
    // The loop reports a cluster only when the next one begins, so the last is reported here.
    // Empty text reports nothing.
    if (!s.empty()) f(s.size());
}

}  // namespace

std::size_t utf8Length(char32_t c) noexcept {
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    // Surrogates lie inside the three-byte range, so they have to be refused before the test below
    // accepts them.
    if (c >= 0xD800 && c <= 0xDFFF) return 0;
    if (c < 0x10000) return 3;
    if (c <= 0x10FFFF) return 4;
    return 0;
}

bool validUtf8(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        std::size_t n = decode(text, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

namespace {

// Length of the longest start of a well-formed sequence at `i` that is not a whole code point (at least
// 1): the bytes that one replacement character stands for.
std::size_t illFormedLength(std::string_view s, std::size_t i) noexcept {
    // Called only where `decode` has returned 0. The lead byte sets how many continuation bytes
    // may follow and the range of the first one, with the same limits as in `decode`.
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 1;
    }
    std::size_t n = 1;
    for (; n <= need && i + n < s.size(); ++n) {
        const auto b = static_cast<unsigned char>(s[i + n]);
        if (b < lo || b > hi) break;
        // Only the first continuation byte has a narrowed range; later ones may be 80..BF.
        // Example: E2 82 41 stops at 41 and gives 2, so the "A" survives, while E0 80 gives 1 and
        // the 80 is then handled as a stray byte.
        lo = 0x80;
        hi = 0xBF;
    }
    return n;
}

}  // namespace

std::string replacingInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        if (const std::size_t n = decode(text, i, cp); n != 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            // These three bytes are U+FFFD in UTF-8. The skip is at least one byte, which
            // guarantees that the loop ends.
            out.append("\xEF\xBF\xBD");
            i += illFormedLength(text, i);
        }
    }
    return out;
}

void appendUtf8(char32_t cp, std::string& out) {
    // After this line the value is encodable, so the branches below need no checks for surrogates
    // or for values that are too large.
    if (utf8Length(cp) == 0) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        if (const std::size_t n = decode(text, i, cp); n != 0) {
            i += n;
        } else {
            cp = 0xFFFD;
            i += illFormedLength(text, i);
        }
        if (cp >= 0x10000) {
            // A surrogate pair carries 20 bits, the value less 0x10000. U+1F600 leaves 0xF600,
            // whose upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            appendUtf8(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00), out);
            // The low surrogate was consumed together with the high one; without this step it
            // would be written again as U+FFFD.
            ++i;
        } else {
            appendUtf8(u, out);  // a lone surrogate becomes U+FFFD there
        }
    }
    return out;
}

std::size_t graphemeCount(std::string_view text) {
    std::size_t count = 0;
    eachCluster(text, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t clusters) {
    return graphemePrefix(text, clusters, text.size());
}

std::string_view graphemePrefix(std::string_view text, std::size_t clusters, std::size_t maxBytes) {
    std::size_t cut = 0;
    std::size_t taken = 0;
    // Zero has to be answered here, because the callback takes a cluster before it compares the
    // count and would return one.
    if (clusters == 0) return text.substr(0, 0);
    eachCluster(text, [&](std::size_t end) {
        // `end` counts from the start of the text, so it is the size of the prefix itself. With a
        // limit of 4, clusters ending at 1, 3 and 6 give a cut at 3; if even the first is too
        // long, the result is empty.
        if (end > maxBytes) return false;
        cut = end;
        return ++taken < clusters;
    });
    return text.substr(0, cut);
}

std::string fold(std::string_view text) {
    utf8proc_uint8_t* out = nullptr;
    // utf8proc_map allocates the result with malloc, hence the copy and std::free below. The
    // length is passed explicitly, so a NUL in the text does not end it.
    const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                            static_cast<utf8proc_ssize_t>(text.size()), &out,
                                            utf8proc_option_t(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT |
                                                              UTF8PROC_CASEFOLD));
    if (n < 0) return {};
    std::string folded(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    std::free(out);
    return folded;
}

bool contains(std::string_view text, std::string_view query) {
    if (query.empty()) return true;
    // `fold` returns "" for invalid UTF-8, and an empty string is found in every text. Repairing
    // first keeps a damaged query from matching everything.
    const auto folded = [](std::string_view t) { return validUtf8(t) ? fold(t) : fold(replacingInvalidUtf8(t)); };
    return folded(text).find(folded(query)) != std::string::npos;
}

namespace {

bool whiteSpace(utf8proc_int32_t cp) {
    // Tab to carriage return and U+0085 are control characters by category, so the separator
    // categories below would miss them.
    if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
    const auto category = utf8proc_category(cp);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

bool controlOrFormat(utf8proc_int32_t cp) {
    const auto category = utf8proc_category(cp);
    return category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CF;
}

std::string nfc(std::string_view text) {
    utf8proc_uint8_t* composed = nullptr;
    const auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                     static_cast<utf8proc_ssize_t>(text.size()), &composed,
                                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // Text that cannot be composed comes back unchanged, so `sameText` then compares its original
    // bytes.
    if (length < 0) return std::string(text);
    std::string out(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length));
    std::free(composed);
    return out;
}

}  // namespace

bool hasControl(std::string_view text) noexcept {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_ssize_t at = 0;
    while (at < size) {
        utf8proc_int32_t cp = 0;
        const auto n = utf8proc_iterate(bytes + at, size - at, &cp);
        // The result is tested first: on ill-formed input it is negative, `cp` is no character,
        // and there is no length to advance by.
        if (n <= 0 || controlOrFormat(cp)) return true;
        at += n;
    }
    return false;
}

std::string printable(std::string_view raw, std::size_t maxBytes) {
    const std::string text = replacingInvalidUtf8(raw);
    std::string out;
    // `maxBytes` defaults to npos, so the smaller of the two is reserved; asking for npos bytes
    // would throw.
    out.reserve(std::min(text.size(), maxBytes));
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_ssize_t at = 0;
    while (at < size) {
        utf8proc_int32_t cp = 0;
        const auto n = utf8proc_iterate(bytes + at, size - at, &cp);
        const bool control = utf8proc_category(cp) == UTF8PROC_CATEGORY_CC;
        // The limit applies to what is written, not to what is read: U+0085 takes two bytes in the
        // input but counts as the single "?" that replaces it.
        const std::size_t width = control ? 1 : static_cast<std::size_t>(n);
        if (out.size() + width > maxBytes) break;
        if (control) out += '?';
        else out.append(text, static_cast<std::size_t>(at), static_cast<std::size_t>(n));
        at += n;
    }
    return out;
}

std::string title(std::string_view raw, std::size_t clusters, std::size_t maxBytes) {
    const std::string text = replacingInvalidUtf8(raw);
    std::string spaced;
    std::vector<std::pair<std::size_t, bool>> marks;  // byte offset of each code point, and whether it is white
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t at = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (at < size) {
        utf8proc_int32_t cp = 0;
        const auto n = utf8proc_iterate(bytes + at, size - at, &cp);
        if (n <= 0) break;
        const bool control = controlOrFormat(cp);
        // The offset is taken in `spaced` and not in `text`, since the two drift apart: U+200B is
        // three bytes in the input and becomes one space.
        marks.emplace_back(spaced.size(), control || whiteSpace(cp));
        if (control) spaced.push_back(' ');
        else spaced.append(text, static_cast<std::size_t>(at), static_cast<std::size_t>(n));
        at += n;
    }
    std::size_t first = 0;
    while (first < marks.size() && marks[first].second) ++first;
    std::size_t last = marks.size();
    while (last > first && marks[last - 1].second) --last;
    // Nothing but white space, or no text at all, gives an empty title.
    if (first == last) return {};
    const std::size_t begin = marks[first].first;
    // The kept part ends where the first trimmed code point starts. For " My Song " the marks 1 to
    // 7 are kept, so the cut runs from offset 1 to offset 8.
    const std::size_t end = last < marks.size() ? marks[last].first : spaced.size();
    const std::string_view kept = graphemePrefix(std::string_view(spaced).substr(begin, end - begin), clusters);
    // A title over the byte limit is dropped whole, not shortened; only the cluster limit cuts.
    if (kept.size() > maxBytes) return {};
    return std::string(kept);
}

// Equal bytes settle the matter without composing either text.
bool sameText(std::string_view a, std::string_view b) { return a == b || nfc(a) == nfc(b); }

std::string fixed(double value, int decimals, bool sign) {
    std::string out;
    if (std::isnan(value)) {
        out = "nan";
    } else if (std::isinf(value)) {
        out = value < 0 ? "-inf" : "inf";
    } else {
        // The longest output fits: the sign, 309 digits before the point for the largest double,
        // the point and at most 100 decimals come to 411 characters.
        std::array<char, 512> buffer{};
        auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                       std::clamp(decimals, 0, 100));
        out = ec == std::errc() ? std::string(buffer.data(), end) : "nan";
    }
    if (sign && out.front() != '-' && out != "nan") out.insert(out.begin(), '+');
    return out;
}

}  // namespace quillmar::text
