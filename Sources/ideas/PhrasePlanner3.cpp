/*
 * Maps a short free-text request to one arrangement direction, by word tables and optionally with
 * a language model's help. inspect cleans the text and yields a direction or one of the manual,
 * clarify and unknown outcomes. choose acts on that result: it settles blank and refused requests
 * at once, and otherwise may ask the model, whose answer can fill in for an unknown result but
 * can't override a local match. Refusals reach the caller as an error inside the Choice handed to
 * done.
 */
#include "ideas/PhrasePlanner3.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <vector>

#include <utf8proc.h>

#include "core/Failure.h"
#include "core/Lang.h"
#include "core/Text.h"

namespace quillmar::ideas {

namespace {

// Compared with whole lower-case words, so "not" refuses a request but "nothing" doesn't.
// Contractions such as "don't" are caught by their "n't" ending in inspect; "dont" is listed
// because it lacks the apostrophe.
constexpr std::array<std::string_view, 19> negationWords{
    "no",      "not",    "never",   "avoid", "without", "less",   "fewer",  "stop", "instead", "exclude",
    "dont",    "cannot", "neither", "nor",   "except",  "remove", "cancel", "undo", "disable"};
// Searched for anywhere in the text, since Chinese puts no spaces between words and words() would
// return a whole run as one word.
constexpr std::array<std::string_view, 12> negationPhrases{"不",   "别",   "勿",   "禁止", "避免", "无需",
                                                           "无须", "取消", "去掉", "撤销", "拒绝", "保持原"};

// One direction and what asks for it: phrases match as substrings, words only as whole words, so
// "thin" doesn't match "thinking". Entries must be lower case, because they are compared with
// normalised text.
struct Row {
    Idea3::Value idea;
    std::vector<std::string_view> phrases;
    std::vector<std::string_view> words;
};

const std::array<Row, 4>& table() {
    static const std::array<Row, 4> rows{{
        {Idea3::reply, {"呼应", "对答", "回答", "应答"}, {"reply", "answer", "response"}},
        {Idea3::space, {"留白", "稀疏", "少一点"}, {"space", "sparse", "sparser", "thin"}},
        {Idea3::swell, {"渐强", "加强"}, {"swell", "crescendo", "build"}},
        {Idea3::soften,
         {"轻奏", "轻一点", "轻柔", "柔和", "弱一点"},
         {"soft", "soften", "softer", "quiet", "quieter", "gentle"}},
    }};
    return rows;
}

// Unicode White_Space.
bool whiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool letter(char32_t c) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO: return true;
        default: return false;
    }
}

// Code points of text that is already well formed.
std::u32string points(std::string_view text) {
    std::u32string out;
    const auto* at = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(at, left, &cp);
        // Stepping one byte past an undecodable one keeps the loop moving, so it ends on whatever
        // input it gets.
        if (n <= 0) {
            cp = 0xFFFD;
            n = 1;
        }
        out.push_back(static_cast<char32_t>(cp));
        at += n;
        left -= n;
    }
    return out;
}

std::string utf8(std::u32string_view cps) {
    std::string out;
    for (char32_t c : cps) text::appendUtf8(c, out);
    return out;
}

// Trims white space at both ends, lowers case and turns the curly apostrophe into a straight one,
// so both spellings of "don't" look alike to the tables. In all-blank text first lies beyond last,
// and the result is empty.
std::u32string normalised(std::string_view text) {
    std::u32string t = points(text);
    auto first = std::find_if_not(t.begin(), t.end(), whiteSpace);
    auto last = std::find_if_not(t.rbegin(), t.rend(), whiteSpace).base();
    std::u32string out;
    for (auto it = first; it < last; ++it) {
        char32_t c = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(*it)));
        out.push_back(c == U'\u2019' ? U'\'' : c);
    }
    return out;
}

// Words: runs of characters whose first code point is a letter, or apostrophes.
std::set<std::string> words(const std::u32string& t) {
    std::set<std::string> out;
    std::string word;
    utf8proc_int32_t state = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Only the start of a grapheme decides whether a word goes on, so a combining accent stays
        // with its letter instead of splitting the word. The break state must carry over from one
        // pair to the next.
        const bool starts = i == 0 || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(t[i - 1]),
                                                                         static_cast<utf8proc_int32_t>(t[i]), &state);
        if (starts) {
            inWord = letter(t[i]) || t[i] == U'\'';
            if (!inWord && !word.empty()) {
                out.insert(word);
                word.clear();
            }
        }
        if (inWord) text::appendUtf8(t[i], word);
    }
    if (!word.empty()) out.insert(word);
    return out;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

// Returns either an Idea3 value or a Kind in one int, so the two sets of numbers must not overlap.
// Blank text is manual however long it is, as that test precedes the length limit.
int PhrasePlanner3::inspect(std::string_view input) {
    const std::string whole = text::replacingInvalidUtf8(input);
    const std::u32string cps = normalised(whole);
    if (cps.empty()) return Kind::manual;
    const std::string t = utf8(cps);
    const std::set<std::string> found = words(cps);
    if (text::graphemeCount(whole) > longest) return Kind::clarify;

    // Negation is tested before any direction: "no space" must ask for clarification, not choose
    // space.
    for (const std::string& w : found)
        if (std::find(negationWords.begin(), negationWords.end(), w) != negationWords.end() || endsWith(w, "n't"))
            return Kind::clarify;
    for (std::string_view phrase : negationPhrases)
        if (t.find(phrase) != std::string::npos) return Kind::clarify;

    std::optional<Idea3::Value> match;
    for (const Row& row : table()) {
        const bool phrase = std::any_of(row.phrases.begin(), row.phrases.end(),
                                        [&](std::string_view p) { return t.find(p) != std::string::npos; });
        const bool word = std::any_of(row.words.begin(), row.words.end(),
                                      [&](std::string_view w) { return found.contains(std::string(w)); });
        if (!phrase && !word) continue;
        // A second matching row makes the request ambiguous: "soft swell" hits soften and swell
        // and is refused, while "soft and quiet" hits soften twice and passes. Row order therefore
        // doesn't affect the result.
        if (match) return Kind::clarify;
        match = row.idea;
    }
    return match ? static_cast<int>(*match) : Kind::unknown;
}

std::string PhrasePlanner3::clarify() {
    return tr2("请只写一个肯定的方向，或清空文字后直接选择。",
               "Use one positive direction, or clear the request and pick one.");
}

std::string PhrasePlanner3::unknown() {
    return tr2("没能识别这条指令。请改写，或清空文字后选择方向。",
               "Unrecognized request. Rephrase it or clear the text and select a direction.");
}

// choose reads the answer back through Idea3::named, so the direction words listed here have to
// stay names it recognises.
const std::string& PhrasePlanner3::instructions() {
    static const std::string lines =
        "Classify one arrangement request. Output one word only from this list:\n"
        "space (thin the phrase), reply (answer another voice), soften (lower velocities),\n"
        "swell (crescendo), unknown (unrelated). Never output code or other text.";
    return lines;
}

// done runs before this returns when no model is asked; otherwise it runs from the model's reply.
void PhrasePlanner3::choose(const std::string& text, bool model, Idea3 fallback, std::function<void(Choice)> done,
                            std::shared_ptr<platform::LanguageModel3> system) {
    const int r = inspect(text);
    auto refusal = [](std::string message) {
        Choice c;
        c.error = std::make_exception_ptr(OpusError(std::move(message)));
        return c;
    };
    // The outcome without a model. The cast holds only because clarify and manual have returned
    // before this is called, leaving unknown or a real direction.
    auto local = [r, refusal]() {
        if (r == Kind::unknown) return refusal(unknown());
        return Choice{Idea3(static_cast<Idea3::Value>(r)), false, nullptr};
    };
    if (r == Kind::clarify) return done(refusal(clarify()));
    if (r == Kind::manual) return done(Choice{fallback, false, nullptr});
    if (!model || !system || !system->available()) return done(local());

    // The prompt keeps its case; only the ends are trimmed.
    const std::u32string cps = points(text::replacingInvalidUtf8(text));
    auto first = std::find_if_not(cps.begin(), cps.end(), whiteSpace);
    auto last = std::find_if_not(cps.rbegin(), cps.rend(), whiteSpace).base();
    const std::string prompt =
        first < last ? utf8(std::u32string_view(&*first, static_cast<std::size_t>(last - first))) : "";

    // Captures by value, as the reply may come after choose has returned. A model error or an
    // unrecognised answer falls back to the local result.
    system->respond(instructions(), prompt, [r, local, refusal, done](std::string answer, std::exception_ptr error) {
        if (error) return done(local());
        const std::string word = utf8(normalised(answer));
        const auto a = Idea3::named(word);
        if (!a) return done(local());
        // For "make it sparse" the local result is space: the model answering "space" confirms it,
        // while "reply" contradicts it and leads to the clarify refusal. With an unknown local
        // result, a recognised answer is taken as it is.
        if (r == Kind::unknown || r == a->raw()) return done(Choice{*a, true, nullptr});
        done(refusal(clarify()));
    });
}

}  // namespace quillmar::ideas
