#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 text as users count it: bytes for storage limits, grapheme clusters (what a reader sees as one
// character, such as "é" written as e + U+0301 or a flag emoji) for visible lengths.
namespace quillmar::text {

// Bytes that one code point takes in UTF-8; 0 for a surrogate or a value above U+10FFFF.
std::size_t utf8Length(char32_t codePoint) noexcept;

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view text) noexcept;

// The text with every ill-formed part replaced by U+FFFD, one replacement per maximal ill-formed
// subsequence: a sequence cut short (say by a byte limit) becomes one U+FFFD, a stray byte another.
std::string replacingInvalidUtf8(std::string_view text);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or a value above U+10FFFF).
void appendUtf8(char32_t codePoint, std::string& out);

// UTF-8 to UTF-16 and back, for interfaces that count in UTF-16 units. Ill-formed UTF-8 is replaced as
// `replacingInvalidUtf8` does, and an unpaired surrogate by U+FFFD; a NUL is a character like any other.
std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view utf16);

// Number of extended grapheme clusters. A byte that is not part of valid UTF-8 counts as one cluster
// of its own, as a replacement character would.
std::size_t graphemeCount(std::string_view text);

// The first `clusters` grapheme clusters (all of the text if it has fewer).
std::string_view graphemePrefix(std::string_view text, std::size_t clusters);

// The first `clusters` grapheme clusters, or fewer so that the result takes at most `maxBytes`
// bytes; it is always cut between two clusters, never inside one.
std::string_view graphemePrefix(std::string_view text, std::size_t clusters, std::size_t maxBytes);

// The program's one case fold for searching: Unicode case folding with compatibility forms and
// canonical composition, so "ＡＢＣ", "abc" and "ABC" match, and "é" matches whichever way it was typed.
// Invalid UTF-8 gives "".
std::string fold(std::string_view text);

// Whether `query` occurs in `text` once both are folded as `fold` folds them: the program's one search
// match. An empty query matches everything; nothing is trimmed, so a single blank is a query like any
// other; accents stay ("e" does not find "é"). Ill-formed bytes are replaced first, so they neither hide
// a name nor make a query match everything.
bool contains(std::string_view text, std::string_view query);

// Whether the text holds a control or format character (Unicode categories Cc and Cf), the characters
// that `title` blanks out. Ill-formed UTF-8 counts as holding one.
bool hasControl(std::string_view text) noexcept;

// A user-given title made tidy: every control or format character (categories Cc and Cf) becomes a
// space, white space is trimmed from both ends, the first `clusters` grapheme clusters are kept, and a
// result over `maxBytes` bytes becomes empty. Invalid UTF-8 is replaced first.
std::string title(std::string_view text, std::size_t clusters, std::size_t maxBytes);

// A text from a file or an argument as a terminal or one line of a notice may show it: the first
// `maxBytes` bytes (cut between two code points), ill-formed UTF-8 replaced, and every control character
// (category Cc: line breaks, escapes, C1 controls) replaced by "?", so nothing it holds breaks the line
// or steers the terminal.
std::string printable(std::string_view text, std::size_t maxBytes = std::string_view::npos);

// Whether two texts are the same as Unicode text: equal after canonical composition (NFC), so "é" typed
// either way matches; letter case matters.
bool sameText(std::string_view a, std::string_view b);

// C's "%.*f" (with `sign`, "%+.*f"), always with a full stop whatever the process locale; "nan", "inf"
// and "-inf" (with `sign`, "+inf") for what is not a finite number.
std::string fixed(double value, int decimals, bool sign = false);

}  // namespace quillmar::text
