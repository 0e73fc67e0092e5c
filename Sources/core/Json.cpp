/*
 * Turns JSON text into a tree of Value nodes, writes such a tree back as text, and reads it
 * through a cursor that names the path of a faulty value. The plain parse runs the Parser alone;
 * the bounded one first sends the text through the Scanner, which counts and compares without
 * building values, and lets the Parser build the tree only when the limits hold. Strings without
 * escapes are kept as views into the parsed text, so that text must outlive the tree. Refusals are
 * thrown as Failure, worded in English or Chinese.
 */
#include "core/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>

#include "core/Base64.h"
#include "core/Lang.h"
#include "core/Text.h"

namespace quillmar::json {

// Stores a view and not a copy, so the caller keeps the characters alive for as long as the Value
// is used. A default string_view has a null data pointer, which is replaced by an empty literal so
// that the stored view points at real memory.
Value Value::borrowed(std::string_view s) {
    Value v;
    v.data_ = s.data() ? s : std::string_view("", 0);
    return v;
}

// Holds raw bytes that the writer turns into Base64 text between quotes. JSON has no such type, so
// the value reads back as a string, and In::bytes decodes it.
Value Value::base64(Bytes b) {
    Value v;
    v.data_ = std::move(b);
    return v;
}

Value Value::array(std::size_t reserve) {
    Value v;
    Array a;
    a.reserve(reserve);
    v.data_ = std::move(a);
    return v;
}

Value Value::object(std::size_t reserve) {
    Value v;
    Object o;
    o.reserve(reserve);
    v.data_ = std::move(o);
    return v;
}

// Works on an array Value only: std::get throws std::bad_variant_access for another kind. The
// returned reference is good until the next push, which may move the items.
Value& Value::push(Value v) {
    auto& a = std::get<Array>(data_);
    a.push_back(std::move(v));
    return a.back();
}

// Appends without looking for an equal key, so setting "a" twice keeps both members; find then
// returns the first, while the writer puts out both. As with push, the returned reference is good
// until the next call.
Value& Value::set(std::string key, Value v) {
    auto& o = std::get<Object>(data_);
    o.emplace_back(std::move(key), std::move(v));
    return o.back().second;
}

// The numbers here and in the accessors below are positions in the variant data_, so reordering
// its alternatives means changing all of them. Two pairs share a kind: 4 and 5 are both text, and
// 9, an integer literal too wide for 64 bits, counts as a number like the plain double at 3.
Value::Kind Value::kind() const noexcept {
    switch (data_.index()) {
        case 0: return Kind::null;
        case 1: return Kind::boolean;
        case 2: return Kind::integer;
        case 3: case 9: return Kind::number;
        case 4: case 5: return Kind::string;
        case 6: return Kind::bytes;
        case 7: return Kind::array;
        default: return Kind::object;
    }
}

// Integers are widened to double, which is exact up to 2^53 and rounded beyond that. A value that
// is not numeric gives 0, so callers that must tell the difference check kind() first.
double Value::number() const noexcept {
    switch (data_.index()) {
        case 2: return static_cast<double>(std::get<2>(data_));
        case 3: return std::get<3>(data_);
        case 9: return std::get<9>(data_).value;
        default: return 0;
    }
}

std::string_view Value::string() const noexcept {
    if (data_.index() == 4) return std::get<4>(data_);
    if (data_.index() == 5) return std::get<5>(data_);
    return {};
}

// Another kind gives a reference to a static empty object, which stays valid after the return. The
// same pattern in items() and members() lets callers loop over a value without checking its kind.
const Bytes& Value::bytes() const noexcept {
    static const Bytes none;
    return data_.index() == 6 ? std::get<6>(data_) : none;
}

const Value::Array& Value::items() const noexcept {
    static const Array none;
    return data_.index() == 7 ? std::get<7>(data_) : none;
}

const Value::Object& Value::members() const noexcept {
    static const Object none;
    return data_.index() == 8 ? std::get<8>(data_) : none;
}

// Scans in stored order, so the first of two equal keys wins, and each lookup costs time in
// proportion to the number of members. A value that is not an object has no members and gives
// nullptr.
const Value* Value::find(std::string_view key) const noexcept {
    for (const auto& m : members())
        if (m.first == key) return &m.second;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Writing

namespace {

// Length of the UTF-8 sequence at s[i], or 0 when it is not well formed (overlong forms, surrogates and
// values past U+10FFFF included).
std::size_t utf8Length(std::string_view s, std::size_t i) {
    // The lead byte gives the length and the first bits of the code point, and each continuation
    // byte adds six more. For E2 82 AC, n is 3 and cp goes 0x2, 0x82, 0x20AC, so the result is 3.
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    std::size_t n;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text is refused here, before the loop reads its
    // continuation bytes.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Each length has a smallest code point that needs it. C0 80 decodes to 0, which fits in one
    // byte, so it is refused as overlong; ED A0 80 decodes to 0xD800, a surrogate, and is refused
    // on the next line.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Copies plain text in whole runs and breaks a run only at a quote, a backslash or a control
// character. Text that is not valid UTF-8 throws, and out then keeps whatever was appended before
// the fault.
void writeString(std::string_view s, std::string& out) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    std::size_t i = 0;
    std::size_t run = 0;  // start of the pending run of bytes copied as they are
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) { ++i; continue; }
        if (c >= 0x80) {
            std::size_t n = utf8Length(s, i);
            if (n == 0) throw Failure("JSON: invalid UTF-8 text cannot be written");
            i += n;
            continue;
        }
        // Flush the run up to the character being escaped; run is moved past that character below,
        // so it is not copied a second time.
        out.append(s.data() + run, i - run);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
        }
        ++i;
        run = i;
    }
    out.append(s.data() + run, i - run);
    out.push_back('"');
}

// `indent` below 0 writes compact text; otherwise each member and item goes on its own line, indented
// by `indent` levels of two spaces.
void writeValue(const Value& v, std::string& out, int indent = -1) {
    auto newline = [&](int level) {
        // Returning first matters in compact mode, where inner is -1 and would turn into a huge
        // length in the cast below.
        if (indent < 0) return;
        out.push_back('\n');
        out.append(static_cast<std::size_t>(level) * 2, ' ');
    };
    const int inner = indent < 0 ? -1 : indent + 1;
    switch (v.kind()) {
        case Value::Kind::null: out += "null"; return;
        case Value::Kind::boolean: out += v.boolean() ? "true" : "false"; return;
        case Value::Kind::integer: {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, v.integer());
            out.append(buf, r.ptr);
            return;
        }
        case Value::Kind::number: {
            double d = v.number();
            // JSON has no spelling for infinity or NaN, so the write fails instead of producing
            // text that the parser would refuse.
            if (!std::isfinite(d)) throw Failure("JSON: a number that is not finite cannot be written");
            // "-0" would read back as the integer 0 and lose the sign.
            if (d == 0 && std::signbit(d)) {
                out += "-0.0";
                return;
            }
            char buf[64];
            // Without a precision, to_chars gives the shortest text that reads back as the same
            // double. A whole value loses its point: 2.0 is written as 2 and comes back as an
            // integer, which is why In::number accepts integers too.
            auto r = std::to_chars(buf, buf + sizeof buf, d);
            out.append(buf, r.ptr);
            return;
        }
        case Value::Kind::string: writeString(v.string(), out); return;
        case Value::Kind::bytes:
            out.push_back('"');
            base64Encode(v.bytes().span(), out);
            out.push_back('"');
            return;
        case Value::Kind::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : v.items()) {
                if (!first) out.push_back(',');
                first = false;
                newline(inner);
                writeValue(item, out, inner);
            }
            // first is still true when the array had no items, so an empty one stays "[]" on one
            // line, even in indented text.
            if (!first) newline(indent);
            out.push_back(']');
            return;
        }
        case Value::Kind::object: {
            const auto& members = v.members();
            // Sorts pointers, so the value itself keeps its order and no member is copied. Sorted
            // keys make the text independent of the order of the set calls, and the stable sort
            // leaves equal keys in the order they were added.
            std::vector<const Value::Member*> order;
            order.reserve(members.size());
            for (const auto& m : members) order.push_back(&m);
            // std::string compares as unsigned bytes through char_traits, which is the byte-wise order.
            std::stable_sort(order.begin(), order.end(),
                             [](const Value::Member* a, const Value::Member* b) { return a->first < b->first; });
            out.push_back('{');
            bool first = true;
            for (const auto* m : order) {
                if (!first) out.push_back(',');
                first = false;
                newline(inner);
                writeString(m->first, out);
                out += indent < 0 ? ":" : " : ";
                writeValue(m->second, out, inner);
            }
            if (!first) newline(indent);
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

// Appends to out without clearing it, so several pieces can be gathered in one string.
void write(const Value& value, std::string& out) { writeValue(value, out); }

std::string write(const Value& value) {
    std::string out;
    writeValue(value, out);
    return out;
}

// Starting at level 0 switches on the line breaks: an object with the member a = 1 becomes "{",
// then "a" : 1 behind two spaces, then "}" on its own line.
std::string writeIndented(const Value& value) {
    std::string out;
    writeValue(value, out, 0);
    return out;
}

std::string writeEscapingSlashes(const Value& value) {
    const std::string compact = write(value);
    // Outside strings the compact text has no "/", and the writer never escapes one itself, so every
    // slash is a literal one inside a string and takes the escaped form.
    const auto slashes = static_cast<std::size_t>(std::count(compact.begin(), compact.end(), '/'));
    if (slashes == 0) return compact;
    std::string out;
    // Each slash grows the text by one backslash, so this is the exact final size: a/b takes four
    // bytes as a\/b.
    out.reserve(compact.size() + slashes);
    for (char c : compact) {
        if (c == '/') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Parsing

namespace {

// The language of a refusal: the one the reader fixed, else the interface's.
bool english(std::optional<bool> fixed) { return fixed ? *fixed : Lang::english(); }

// The place of a refusal in Chinese: the document itself (an empty path) or the path to a value.
std::string where(const std::string& path) { return path.empty() ? "文档中" : path + " 处"; }

// Chinese keeps a space before a Latin word or a number that follows it.
std::string spaced(std::string_view zh) {
    const bool latin = !zh.empty() && static_cast<unsigned char>(zh.front()) < 0x80;
    return latin ? " " + std::string(zh) : std::string(zh);
}

}  // namespace

// Recursive descent over one cursor, i_. Each reading method starts with i_ on the first character
// of its construct and leaves it just past the last one; white space between constructs is skipped
// by the caller. The first fault throws, so no half-built value gets out.
class Parser {
public:
    // Without a fixed language, a refusal follows the interface language at the moment it is
    // thrown.
    explicit Parser(std::string_view text, std::optional<bool> english = std::nullopt) : s_(text), english_(english) {}

    Value document() {
        skip();
        Value v = value(0);
        skip();
        // One document per text: in "1 2" the cursor stops on the 2, and the text is refused.
        if (i_ != s_.size()) fail("文档结束后还有多余数据", "unexpected data after the document");
        return v;
    }

private:
    [[noreturn]] void fail(const char* zh, const char* en) {
        const std::string at = std::to_string(i_);
        if (english(english_)) throw Failure("JSON: " + std::string(en) + " at byte " + at);
        throw Failure("JSON：第 " + at + " 字节处" + spaced(zh));
    }

    void skip() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') ++i_;
            else break;
        }
    }

    // compare stops at the end of the text, so a cut-off word such as "tru" simply differs. What
    // follows the word is left to the caller: in "truex" the x is refused as unexpected data.
    bool literal(const char* word) {
        std::size_t n = std::strlen(word);
        if (s_.compare(i_, n, word) != 0) return false;
        i_ += n;
        return true;
    }

    // depth counts the containers already open. It is 0 for the document itself, so the outermost
    // array or object is checked as depth 1.
    Value value(int depth) {
        if (i_ >= s_.size()) fail("数据意外结束", "unexpected end of data");
        char c = s_[i_];
        switch (c) {
            case '{': return object(depth + 1);
            case '[': return array(depth + 1);
            case '"': return string();
            case 't': if (literal("true")) return Value(true); break;
            case 'f': if (literal("false")) return Value(false); break;
            case 'n': if (literal("null")) return Value(); break;
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return number();
        }
        fail("字符无效", "unexpected character");
    }

    Value object(int depth) {
        // Each level of nesting is a level of recursion here, so this limit also bounds the use of
        // the call stack.
        if (depth > maxDepth) fail("嵌套过深", "nesting too deep");
        ++i_;
        Value v = Value::object();
        skip();
        if (i_ < s_.size() && s_[i_] == '}') { ++i_; return v; }
        for (;;) {
            skip();
            // Also catches a trailing comma: after the comma in {"a":1,} the loop comes back here
            // and finds the closing brace instead of a quote.
            if (i_ >= s_.size() || s_[i_] != '"') fail("应为键名", "expected a key");
            Value key = string();
            skip();
            if (i_ >= s_.size() || s_[i_] != ':') fail("应为“:”", "expected ':'");
            ++i_;
            skip();
            Value member = value(depth);
            // The key is copied into its own string even when it was read as a view; only string
            // values may point into the text. Repeated keys are stored as they come.
            std::get<Value::Object>(v.data_).emplace_back(std::string(key.string()), std::move(member));
            skip();
            if (i_ >= s_.size()) fail("数据意外结束", "unexpected end of data");
            if (s_[i_] == ',') { ++i_; continue; }
            if (s_[i_] == '}') { ++i_; return v; }
            fail("应为“,”或“}”", "expected ',' or '}'");
        }
    }

    Value array(int depth) {
        if (depth > maxDepth) fail("嵌套过深", "nesting too deep");
        ++i_;
        Value v = Value::array();
        skip();
        if (i_ < s_.size() && s_[i_] == ']') { ++i_; return v; }
        for (;;) {
            skip();
            // A trailing comma is refused inside value(): in [1,] it meets the closing bracket,
            // which starts no value.
            std::get<Value::Array>(v.data_).push_back(value(depth));
            skip();
            if (i_ >= s_.size()) fail("数据意外结束", "unexpected end of data");
            if (s_[i_] == ',') { ++i_; continue; }
            if (s_[i_] == ']') { ++i_; return v; }
            fail("应为“,”或“]”", "expected ',' or ']'");
        }
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::uint32_t hex4() {
        // Checking all four places at once lets the loop index without a test. i_ moves only after
        // the four digits prove good, so a refusal names the byte where they begin.
        if (i_ + 4 > s_.size()) fail("\\u 转义无效", "bad \\u escape");
        std::uint32_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            int d = hexDigit(s_[i_ + k]);
            if (d < 0) fail("\\u 转义无效", "bad \\u escape");
            cp = (cp << 4) | static_cast<std::uint32_t>(d);
        }
        i_ += 4;
        return cp;
    }

    // Gives a view into the text when the string has no escapes, and an owned string otherwise.
    // Both paths refuse raw control characters and invalid UTF-8, so a parsed string can be
    // written again by writeString.
    Value string() {
        ++i_;  // opening quote
        std::size_t begin = i_;
        // Fast path: no escapes, so the value can point into the text.
        while (i_ < s_.size()) {
            auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                Value v = Value::borrowed(s_.substr(begin, i_ - begin));
                ++i_;
                return v;
            }
            if (c == '\\') break;
            if (c < 0x20) fail("字符串中有控制字符", "control character in a string");
            if (c < 0x80) { ++i_; continue; }
            std::size_t n = utf8Length(s_, i_);
            if (n == 0) fail("字符串中有无效的 UTF-8", "invalid UTF-8 in a string");
            i_ += n;
        }
        if (i_ >= s_.size()) fail("字符串未结束", "unterminated string");
        // The first escape ends the fast path. What was checked so far is copied as it stands, and
        // the loop below goes on from the backslash.
        std::string out(s_.substr(begin, i_ - begin));
        while (i_ < s_.size()) {
            auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return Value(std::move(out));
            }
            if (c == '\\') {
                ++i_;
                if (i_ >= s_.size()) fail("字符串未结束", "unterminated string");
                char e = s_[i_++];
                switch (e) {
                    case '"': out.push_back('"'); break;
                    case '\\': out.push_back('\\'); break;
                    case '/': out.push_back('/'); break;
                    case 'b': out.push_back('\b'); break;
                    case 'f': out.push_back('\f'); break;
                    case 'n': out.push_back('\n'); break;
                    case 'r': out.push_back('\r'); break;
                    case 't': out.push_back('\t'); break;
                    case 'u': {
                        std::uint32_t cp = hex4();
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            if (i_ + 2 > s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') fail("代理项不成对", "lone surrogate");
                            i_ += 2;
                            std::uint32_t lo = hex4();
                            if (lo < 0xDC00 || lo > 0xDFFF) fail("代理项不成对", "lone surrogate");
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            fail("代理项不成对", "lone surrogate");
                        }
                        text::appendUtf8(static_cast<char32_t>(cp), out);
                        break;
                    }
                    default: fail("转义无效", "bad escape");
                }
                continue;
            }
            if (c < 0x20) fail("字符串中有控制字符", "control character in a string");
            if (c < 0x80) { out.push_back(static_cast<char>(c)); ++i_; continue; }
            std::size_t n = utf8Length(s_, i_);
            if (n == 0) fail("字符串中有无效的 UTF-8", "invalid UTF-8 in a string");
            out.append(s_.data() + i_, n);
            i_ += n;
        }
        fail("字符串未结束", "unterminated string");
    }

    // Walks the token by the JSON grammar first, since from_chars alone follows slightly different
    // rules, and then converts exactly the characters walked.
    Value number() {
        std::size_t begin = i_;
        if (s_[i_] == '-') ++i_;
        if (i_ >= s_.size()) fail("数字无效", "bad number");
        // After a leading 0 no further digit is taken, so "01" ends here as 0 and the caller
        // refuses the 1 that is left over.
        if (s_[i_] == '0') ++i_;
        else if (s_[i_] >= '1' && s_[i_] <= '9') { while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_; }
        else fail("数字无效", "bad number");
        bool integral = true;
        if (i_ < s_.size() && s_[i_] == '.') {
            integral = false;
            ++i_;
            if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) fail("数字无效", "bad number");
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            integral = false;
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) fail("数字无效", "bad number");
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        }
        const char* first = s_.data() + begin;
        const char* last = s_.data() + i_;
        Value v;
        // A token without a point or an exponent is kept as a 64-bit integer, so it does not lose
        // digits to a double. One too wide for that falls through to the conversion below.
        if (integral) {
            std::int64_t n = 0;
            auto r = std::from_chars(first, last, n);
            if (r.ec == std::errc() && r.ptr == last) {
                v.data_ = n;
                return v;
            }
        }
        double d = 0;
        auto r = std::from_chars(first, last, d);
        if (r.ptr != last) fail("数字无效", "bad number");
        if (r.ec == std::errc::result_out_of_range) {
            // from_chars leaves the value alone when out of range, so tell underflow (which reads as zero)
            // from overflow (which cannot be represented) by the token itself.
            if (decimalMagnitude(first, last) > 0) fail("数字超出范围", "number out of range");
            d = 0;
        } else if (r.ec != std::errc()) {
            fail("数字无效", "bad number");
        }
        if (!std::isfinite(d)) fail("数字超出范围", "number out of range");
        // Big remembers that the token was written as an integer: 9223372036854775808, one past
        // the 64-bit maximum, lands here. In::integer can then report it as out of range and not
        // as the wrong kind.
        if (integral) v.data_ = Value::Big{d};
        else v.data_ = d;
        return v;
    }

    // Roughly the power of ten of a well-formed number token: positive for huge values, negative for tiny.
    static long decimalMagnitude(const char* p, const char* end) {
        if (*p == '-') ++p;
        long digits = 0;      // significant digits before the point
        long leading = 0;     // zeros after the point before the first significant digit
        bool seen = false;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (*p != '0') seen = true;
            if (seen) ++digits;
        }
        if (p < end && *p == '.') {
            for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
                if (*p != '0') seen = true;
                if (!seen) ++leading;
            }
        }
        long exponent = 0;
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            bool negative = *p == '-';
            if (*p == '+' || *p == '-') ++p;
            // The cap keeps a long exponent from overflowing: 1e99999999999 stays at 1000000,
            // which is still plainly too large.
            for (; p < end; ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1000000L);
            if (negative) exponent = -exponent;
        }
        // Digits before the point raise the magnitude, and zeros straight after it lower it:
        // 0.001e-400 has two such zeros and gives -2 - 400 = -402.
        return (digits > 0 ? digits : -leading) + exponent;
    }

    std::string_view s_;
    std::optional<bool> english_;
    std::size_t i_ = 0;
};

// Strings in the result may point into text, so the caller must keep that buffer unchanged for as
// long as it uses the tree.
Value parse(std::string_view text) { return Parser(text).document(); }

namespace {

// Thrown by the scanner for text that is not JSON; the parser then reports it in its own words.
struct Malformed {};

// The first pass of a bounded parse: walks the grammar, counts and compares, and keeps only a path
// stack and the keys of the open objects, so what it holds grows with the depth and the width of one
// object, never with the document. Strings are skipped by their quotes alone and numbers by their
// characters; the parser checks both in full afterwards.
class Scanner {
public:
    // Gives each array rule the index of the first rule in its group, so that the whole group adds
    // to one total. Rules in groups x, y, x get the indexes 0, 1, 0, and the first and third both
    // count in totals_[0]. A rule without a group goes by its key. The limits are held by
    // reference and must outlive the scanner.
    Scanner(std::string_view text, const Limits& limits) : s_(text), limits_(limits) {
        groups_.resize(limits.arrays.size());
        for (std::size_t i = 0; i < limits.arrays.size(); ++i) {
            groups_[i] = i;
            for (std::size_t k = 0; k < i; ++k)
                if (group(limits.arrays[k]) == group(limits.arrays[i])) {
                    groups_[i] = groups_[k];
                    break;
                }
        }
        totals_.assign(limits.arrays.size(), 0);
        path_.reserve(64);
    }

    void document() {
        skip();
        value(0, nullptr);
        skip();
        if (i_ != s_.size()) throw Malformed{};
    }

private:
    struct Step {
        std::string_view key;
        std::size_t index = 0;
        bool isIndex = false;
    };

    // The keys of one open object, those that needed unescaping kept decoded beside them.
    struct Keys {
        // names holds the keys compared; a key spelled with escapes has its text in decoded. That
        // is a deque because adding at its end does not move the strings already there, as a
        // growing vector could.
        std::vector<std::string_view> names;
        std::deque<std::string> decoded;
        void clear() {
            names.clear();
            decoded.clear();
        }
    };

    // Objects up to this many members are checked for a repeated key as each arrives; wider ones once
    // at their end, sorted.
    static constexpr std::size_t linearKeys = 32;

    static std::string_view group(const Limits::Array& a) { return a.group.empty() ? a.key : a.group; }

    // Joins the steps from the outermost inwards: key a, index 2, key b gives a[2].b. Keys appear
    // as they are spelled in the text.
    std::string path() const {
        if (path_.empty()) return "(document)";
        std::string out;
        for (const Step& step : path_) {
            if (step.isIndex) {
                out += '[';
                out += std::to_string(step.index);
                out += ']';
            } else {
                if (!out.empty()) out += '.';
                out += step.key;
            }
        }
        return out;
    }

    // Reports the place the scanner is at, so callers throw before pushing a step when the
    // container itself is over a limit, and the path then names that container.
    [[noreturn]] void beyond(const std::string& zh, const std::string& en, std::size_t limit) const {
        const std::string most = std::to_string(limit);
        if (english(limits_.english)) throw Failure("JSON: " + en + " at " + path() + " (at most " + most + ")");
        throw Failure("JSON：" + where(path_.empty() ? std::string() : path()) + zh + "（至多 " + most + "）");
    }

    void skip() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') ++i_;
            else break;
        }
    }

    // rule is the limit for an array stored under a key named in the limits. It is null for other
    // values, including arrays directly inside arrays, and those fall under the general item
    // limit.
    void value(int depth, const Limits::Array* rule) {
        if (i_ >= s_.size()) throw Malformed{};
        // Containers count as values too: [1,2] adds three. Exactly limits_.values of them are
        // still accepted.
        if (++values_ > limits_.values) beyond("文档中的值过多", "too many values in the document", limits_.values);
        char c = s_[i_];
        switch (c) {
            case '{': object(depth + 1); return;
            case '[': array(depth + 1, rule); return;
            case '"': string(); return;
            case 't': if (literal("true")) return; break;
            case 'f': if (literal("false")) return; break;
            case 'n': if (literal("null")) return; break;
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    while (i_ < s_.size() && numberChar(s_[i_])) ++i_;
                    return;
                }
        }
        throw Malformed{};
    }

    static bool numberChar(char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    }

    bool literal(std::string_view word) {
        if (s_.compare(i_, word.size(), word) != 0) return false;
        i_ += word.size();
        return true;
    }

    // Skips a string and gives its text between the quotes, escapes as written.
    std::string_view string() {
        std::size_t begin = ++i_;
        for (;;) {
            // memchr jumps from quote to quote, so long strings are passed without looking at each
            // character here.
            const void* hit = i_ < s_.size() ? std::memchr(s_.data() + i_, '"', s_.size() - i_) : nullptr;
            if (!hit) throw Malformed{};
            std::size_t quote = static_cast<std::size_t>(static_cast<const char*>(hit) - s_.data());
            // A quote closes the string when an even number of backslashes stands right before it.
            // With one, the quote is escaped and the search goes on; with two, they are an escaped
            // backslash and the quote is real. Stopping at begin keeps the count inside this
            // string.
            std::size_t slashes = 0;
            while (quote - slashes > begin && s_[quote - slashes - 1] == '\\') ++slashes;
            i_ = quote + 1;
            if (slashes % 2 == 0) return s_.substr(begin, quote - begin);
        }
    }

    const Limits::Array* ruleFor(std::string_view key) const {
        for (const Limits::Array& a : limits_.arrays)
            if (a.key == key) return &a;
        return nullptr;
    }

    void depthWithin(int depth) {
        if (depth <= limits_.depth) return;
        // Past the parser's own limit the text is refused as malformed, as `parse` refuses it.
        if (depth > maxDepth) throw Malformed{};
        beyond("嵌套过深", "nesting too deep", static_cast<std::size_t>(limits_.depth));
    }

    void array(int depth, const Limits::Array* rule) {
        depthWithin(depth);
        ++i_;
        const std::size_t most = rule ? rule->items : limits_.items;
        // rule points into limits_.arrays, so the subtraction gives its index, and groups_ turns
        // that into the slot of the shared total.
        std::size_t* total = rule ? &totals_[groups_[static_cast<std::size_t>(rule - limits_.arrays.data())]] : nullptr;
        skip();
        if (i_ < s_.size() && s_[i_] == ']') {
            ++i_;
            return;
        }
        for (std::size_t n = 0;; ++n) {
            // Runs before the item is read, so n items are already behind: with a limit of 2, the
            // third item of [1,2,3] arrives with n = 2 and is refused. The group total below is
            // added up over the whole document.
            if (n >= most) beyond("值过多", "too many values", most);
            if (total && ++*total > rule->total) beyond("所有“" + std::string(group(*rule)) + "”中的值过多",
                                                     "too many values in all \"" + std::string(group(*rule)) + "\"", rule->total);
            skip();
            path_.push_back(Step{{}, n, true});
            value(depth, nullptr);
            path_.pop_back();
            skip();
            if (i_ >= s_.size()) throw Malformed{};
            if (s_[i_] == ',') { ++i_; continue; }
            if (s_[i_] == ']') { ++i_; return; }
            throw Malformed{};
        }
    }

    // The key as the parser will read it: unescaped.
    static std::string_view decoded(std::string_view raw, Keys& keys) {
        // Most of the work is saved here: a key without a backslash is its own decoded form and
        // stays a view into the text.
        if (raw.find('\\') == std::string_view::npos) return raw;
        std::string quoted;
        quoted.reserve(raw.size() + 2);
        quoted += '"';
        quoted += raw;
        quoted += '"';
        Value key;
        try {
            // Wraps the raw key in quotes and lets the parser decode it, so both passes agree on
            // what a key says. A failure becomes Malformed, since its byte position would count
            // within the key and not within the document.
            key = json::parse(quoted);
        } catch (const Failure&) {
            throw Malformed{};
        }
        // The text is copied because key ends with this call, while the returned view must last as
        // long as the object is being scanned.
        keys.decoded.emplace_back(key.string());
        return keys.decoded.back();
    }

    void object(int depth) {
        depthWithin(depth);
        ++i_;
        const auto level = static_cast<std::size_t>(depth);
        // One Keys per depth, reused by the next object at that depth, which clears it first.
        // Objects side by side therefore share storage, and the memory held follows the nesting.
        if (keys_.size() <= level) keys_.resize(level + 1);
        keys_[level].clear();
        skip();
        if (i_ < s_.size() && s_[i_] == '}') {
            ++i_;
            return;
        }
        for (std::size_t n = 0;; ++n) {
            skip();
            if (i_ >= s_.size() || s_[i_] != '"') throw Malformed{};
            std::string_view key = string();
            if (n >= limits_.members) beyond("成员过多", "too many members", limits_.members);
            if (limits_.uniqueKeys) {
                // The reference is used only before value() runs below: a nested object may grow
                // keys_ and move its elements.
                Keys& keys = keys_[level];
                std::string_view name = decoded(key, keys);
                // The 32nd key arrives with 31 names stored and is still compared; the 33rd finds
                // 32 and is only recorded. The object then ends with more than 32 names, which is
                // the condition for the sorted check, so no width falls between the two.
                if (keys.names.size() < linearKeys &&
                    std::find(keys.names.begin(), keys.names.end(), name) != keys.names.end())
                    repeated(name);
                keys.names.push_back(name);
            }
            skip();
            if (i_ >= s_.size() || s_[i_] != ':') throw Malformed{};
            ++i_;
            skip();
            const Limits::Array* rule = i_ < s_.size() && s_[i_] == '[' ? ruleFor(key) : nullptr;
            path_.push_back(Step{key, 0, false});
            value(depth, rule);
            path_.pop_back();
            skip();
            if (i_ >= s_.size()) throw Malformed{};
            if (s_[i_] == ',') { ++i_; continue; }
            if (s_[i_] == '}') {
                ++i_;
                if (limits_.uniqueKeys && keys_[level].names.size() > linearKeys) {
                    auto& names = keys_[level].names;
                    std::sort(names.begin(), names.end());
                    // Sorting brings equal names together, so one pass over neighbours finds a
                    // repeat without comparing each pair. It runs after the member's step is
                    // popped, so the path names the object itself.
                    auto twin = std::adjacent_find(names.begin(), names.end());
                    if (twin != names.end()) repeated(*twin);
                }
                return;
            }
            throw Malformed{};
        }
    }

    [[noreturn]] void repeated(std::string_view name) const {
        if (english(limits_.english))
            throw Failure("JSON: duplicate key \"" + std::string(name) + "\" at " + path());
        throw Failure("JSON：" + where(path_.empty() ? std::string() : path()) + "的键“" + std::string(name) + "”重复");
    }

    std::string_view s_;
    const Limits& limits_;
    std::size_t i_ = 0;
    std::size_t values_ = 0;
    std::vector<Step> path_;
    std::vector<std::size_t> groups_;
    std::vector<std::size_t> totals_;
    std::vector<Keys> keys_;
};

}  // namespace

// Only Malformed is caught; a Failure for a limit or a repeated key goes straight to the caller.
// For malformed text the parser runs just to throw its own message with the byte position.
Value parse(std::string_view text, const Limits& limits) {
    try {
        Scanner(text, limits).document();
    } catch (const Malformed&) {
        // Everything before the fault is within the limits, so the parser holds no more than they allow
        // on its way to the same fault.
        Parser(text, limits.english).document();
        // Reached only if the parser accepts text that the scanner refused; the caller still gets
        // a Failure and no value.
        throw Failure(english(limits.english) ? "JSON: malformed document" : "JSON：文档格式错误");
    }
    // The limits hold by now, and this second pass builds the tree and checks the numbers, escapes
    // and UTF-8 that the scanner passed over.
    return Parser(text, limits.english).document();
}

// ---------------------------------------------------------------------------------------------------
// Reading with paths

std::shared_ptr<const In::Node> In::node() const {
    // The document itself has no name, so it adds no link, and the chain of parents ends at the
    // first key or index below it.
    if (!hasName_) return nullptr;
    return std::make_shared<const Node>(Node{parent_, key_, index_, isIndex_});
}

std::string In::path() const {
    // The links run from the value outwards, so they are collected first and then walked
    // backwards: b, 2, a comes out as a[2].b. self stands in for this cursor, which has no node of
    // its own until a child asks for one.
    std::vector<const Node*> chain;
    Node self{parent_, key_, index_, isIndex_};
    if (!hasName_) return "(document)";
    for (const Node* n = &self; n; n = n->parent.get()) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Node* n = *it;
        if (n->isIndex) {
            out += '[';
            out += std::to_string(n->index);
            out += ']';
        } else {
            if (!out.empty()) out += '.';
            out += n->key;
        }
    }
    return out;
}

void In::fail(std::string_view problem) const {
    throw Failure("JSON: " + std::string(problem) + " at " + path());
}

// Takes both wordings and picks one by the interface language. Both branches throw, and the code
// below counts on that when it goes on without a return.
void In::refuse(std::string_view zh, std::string_view en) const {
    if (Lang::english()) fail(en);
    throw Failure("JSON：" + where(hasName_ ? path() : std::string()) + std::string(zh));
}

namespace {
const char* kindName(Value::Kind k) {
    switch (k) {
        case Value::Kind::null: return "null";
        case Value::Kind::boolean: return "a Boolean";
        case Value::Kind::integer: return "an integer";
        case Value::Kind::number: return "a number";
        case Value::Kind::string: return "a string";
        case Value::Kind::bytes: return "bytes";
        case Value::Kind::array: return "an array";
        case Value::Kind::object: return "an object";
    }
    return "a value";
}

const char* kindNameZh(Value::Kind k) {
    switch (k) {
        case Value::Kind::null: return " null";
        case Value::Kind::boolean: return "布尔值";
        case Value::Kind::integer: return "整数";
        case Value::Kind::number: return "数字";
        case Value::Kind::string: return "字符串";
        case Value::Kind::bytes: return "字节数据";
        case Value::Kind::array: return "数组";
        case Value::Kind::object: return "对象";
    }
    return "值";
}
}  // namespace

// Null gets its own message because it usually means a value was left out, which differs from a
// value of the wrong kind.
void In::expect(Value::Kind kind, const char* name) const {
    if (v_->kind() == kind) return;
    if (v_->isNull())
        refuse(std::string("须为") + kindNameZh(kind) + "，却是 null", std::string("null where ") + name + " is required");
    refuse(std::string("应为") + kindNameZh(kind) + "，却是" + kindNameZh(v_->kind()),
           std::string("expected ") + name + ", found " + kindName(v_->kind()));
}

In In::operator[](std::string_view key) const {
    expect(Value::Kind::object, "an object");
    const Value* v = v_->find(key);
    // For a missing key the child borrows the parent's value, just to have a cursor whose path
    // ends in that key; refuse then throws before the value is read.
    In child = v ? In(*v, node(), key) : In(*v_, node(), key);
    if (!v) child.refuse("缺少键", "missing key");
    if (v->isNull()) child.refuse("须有值，却是 null", "null where a value is required");
    return child;
}

// A missing key and a null both give nullopt. present() below differs on null, which it refuses,
// and operator[] refuses both.
std::optional<In> In::optional(std::string_view key) const {
    expect(Value::Kind::object, "an object");
    const Value* v = v_->find(key);
    if (!v || v->isNull()) return std::nullopt;
    return In(*v, node(), key);
}

std::optional<In> In::present(std::string_view key) const {
    expect(Value::Kind::object, "an object");
    const Value* v = v_->find(key);
    if (!v) return std::nullopt;
    In child(*v, node(), key);
    if (v->isNull()) child.refuse("须有值，却是 null", "null where a value is required");
    return child;
}

// True exactly when optional() would give a cursor: a key holding null counts as absent.
bool In::has(std::string_view key) const {
    expect(Value::Kind::object, "an object");
    const Value* v = v_->find(key);
    return v && !v->isNull();
}

std::int64_t In::integer() const {
    // Tested before expect, which would call such a literal a number and hide the real reason. A
    // literal with a point, such as 1.0, is not a big integer and is refused by expect, even
    // though its value is whole.
    if (v_->kind() == Value::Kind::number && v_->bigInteger()) refuse("整数超出范围", "integer out of range");
    expect(Value::Kind::integer, "an integer");
    return v_->integer();
}

int In::int32() const {
    std::int64_t n = integer();
    // Checked in 64 bits before the cast, so 2147483648 is refused instead of wrapping to a
    // negative number.
    if (n < INT32_MIN || n > INT32_MAX) refuse("整数超出范围", "integer out of range");
    return static_cast<int>(n);
}

double In::number() const {
    // A whole number in the text is parsed as an integer, so a field meant as a double must accept
    // that kind as well.
    if (v_->kind() == Value::Kind::integer) return static_cast<double>(v_->integer());
    expect(Value::Kind::number, "a number");
    return v_->number();
}

bool In::boolean() const {
    expect(Value::Kind::boolean, "a Boolean");
    return v_->boolean();
}

// No copy is made: the view points into the Value or into the parsed text, and it is valid only
// while that storage lives.
std::string_view In::view() const {
    expect(Value::Kind::string, "a string");
    return v_->string();
}

// Expects Base64 text in a string, the form in which the writer puts out bytes. The decoded data
// is moved into the result, so it does not depend on the document.
Bytes In::bytes() const {
    std::string_view text = view();
    auto decoded = base64Decode(text);
    if (!decoded) refuse("Base64 无效", "invalid Base64");
    return Bytes(std::move(*decoded));
}

std::size_t In::size() const {
    expect(Value::Kind::array, "an array");
    return v_->items().size();
}

In In::operator[](std::size_t index) const {
    expect(Value::Kind::array, "an array");
    // The range is checked before the items are touched, and the refusal carries the path of the
    // array. The child cursor gets the index as its step, so later faults below it read like a[2].
    if (index >= v_->items().size()) refuse("序号超出范围", "index out of range");
    return In(v_->items()[index], node(), index);
}

}  // namespace quillmar::json
