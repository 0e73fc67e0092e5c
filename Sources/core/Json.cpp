#include "core/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Base64.h"
#include "core/Text.h"

namespace quillmar::json {

Value Value::borrowed(std::string_view s) {
    Value v;
    v.data_ = s.data() ? s : std::string_view("", 0);
    return v;
}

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

Value& Value::push(Value v) {
    auto& a = std::get<Array>(data_);
    a.push_back(std::move(v));
    return a.back();
}

Value& Value::set(std::string key, Value v) {
    auto& o = std::get<Object>(data_);
    o.emplace_back(std::move(key), std::move(v));
    return o.back().second;
}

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
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    std::size_t n;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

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

void writeValue(const Value& v, std::string& out) {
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
            if (!std::isfinite(d)) throw Failure("JSON: a number that is not finite cannot be written");
            // "-0" would read back as the integer 0 and lose the sign.
            if (d == 0 && std::signbit(d)) {
                out += "-0.0";
                return;
            }
            char buf[64];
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
                writeValue(item, out);
            }
            out.push_back(']');
            return;
        }
        case Value::Kind::object: {
            const auto& members = v.members();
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
                writeString(m->first, out);
                out.push_back(':');
                writeValue(m->second, out);
            }
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

void write(const Value& value, std::string& out) { writeValue(value, out); }

std::string write(const Value& value) {
    std::string out;
    writeValue(value, out);
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Parsing

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    Value document() {
        skip();
        Value v = value(0);
        skip();
        if (i_ != s_.size()) fail("unexpected data after the document");
        return v;
    }

private:
    [[noreturn]] void fail(const char* what) {
        throw Failure("JSON: " + std::string(what) + " at byte " + std::to_string(i_));
    }

    void skip() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') ++i_;
            else break;
        }
    }

    bool literal(const char* word) {
        std::size_t n = std::strlen(word);
        if (s_.compare(i_, n, word) != 0) return false;
        i_ += n;
        return true;
    }

    Value value(int depth) {
        if (i_ >= s_.size()) fail("unexpected end of data");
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
        fail("unexpected character");
    }

    Value object(int depth) {
        if (depth > maxDepth) fail("nesting too deep");
        ++i_;
        Value v = Value::object();
        skip();
        if (i_ < s_.size() && s_[i_] == '}') { ++i_; return v; }
        for (;;) {
            skip();
            if (i_ >= s_.size() || s_[i_] != '"') fail("expected a key");
            Value key = string();
            skip();
            if (i_ >= s_.size() || s_[i_] != ':') fail("expected ':'");
            ++i_;
            skip();
            Value member = value(depth);
            std::get<Value::Object>(v.data_).emplace_back(std::string(key.string()), std::move(member));
            skip();
            if (i_ >= s_.size()) fail("unexpected end of data");
            if (s_[i_] == ',') { ++i_; continue; }
            if (s_[i_] == '}') { ++i_; return v; }
            fail("expected ',' or '}'");
        }
    }

    Value array(int depth) {
        if (depth > maxDepth) fail("nesting too deep");
        ++i_;
        Value v = Value::array();
        skip();
        if (i_ < s_.size() && s_[i_] == ']') { ++i_; return v; }
        for (;;) {
            skip();
            std::get<Value::Array>(v.data_).push_back(value(depth));
            skip();
            if (i_ >= s_.size()) fail("unexpected end of data");
            if (s_[i_] == ',') { ++i_; continue; }
            if (s_[i_] == ']') { ++i_; return v; }
            fail("expected ',' or ']'");
        }
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    std::uint32_t hex4() {
        if (i_ + 4 > s_.size()) fail("bad \\u escape");
        std::uint32_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            int d = hexDigit(s_[i_ + k]);
            if (d < 0) fail("bad \\u escape");
            cp = (cp << 4) | static_cast<std::uint32_t>(d);
        }
        i_ += 4;
        return cp;
    }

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
            if (c < 0x20) fail("control character in a string");
            if (c < 0x80) { ++i_; continue; }
            std::size_t n = utf8Length(s_, i_);
            if (n == 0) fail("invalid UTF-8 in a string");
            i_ += n;
        }
        if (i_ >= s_.size()) fail("unterminated string");
        std::string out(s_.substr(begin, i_ - begin));
        while (i_ < s_.size()) {
            auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return Value(std::move(out));
            }
            if (c == '\\') {
                ++i_;
                if (i_ >= s_.size()) fail("unterminated string");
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
                            if (i_ + 2 > s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') fail("lone surrogate");
                            i_ += 2;
                            std::uint32_t lo = hex4();
                            if (lo < 0xDC00 || lo > 0xDFFF) fail("lone surrogate");
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            fail("lone surrogate");
                        }
                        text::appendUtf8(static_cast<char32_t>(cp), out);
                        break;
                    }
                    default: fail("bad escape");
                }
                continue;
            }
            if (c < 0x20) fail("control character in a string");
            if (c < 0x80) { out.push_back(static_cast<char>(c)); ++i_; continue; }
            std::size_t n = utf8Length(s_, i_);
            if (n == 0) fail("invalid UTF-8 in a string");
            out.append(s_.data() + i_, n);
            i_ += n;
        }
        fail("unterminated string");
    }

    Value number() {
        std::size_t begin = i_;
        if (s_[i_] == '-') ++i_;
        if (i_ >= s_.size()) fail("bad number");
        if (s_[i_] == '0') ++i_;
        else if (s_[i_] >= '1' && s_[i_] <= '9') { while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_; }
        else fail("bad number");
        bool integral = true;
        if (i_ < s_.size() && s_[i_] == '.') {
            integral = false;
            ++i_;
            if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) fail("bad number");
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            integral = false;
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) fail("bad number");
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        }
        const char* first = s_.data() + begin;
        const char* last = s_.data() + i_;
        Value v;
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
        if (r.ptr != last) fail("bad number");
        if (r.ec == std::errc::result_out_of_range) {
            // from_chars leaves the value alone when out of range, so tell underflow (which reads as zero)
            // from overflow (which cannot be represented) by the token itself.
            if (decimalMagnitude(first, last) > 0) fail("number out of range");
            d = 0;
        } else if (r.ec != std::errc()) {
            fail("bad number");
        }
        if (!std::isfinite(d)) fail("number out of range");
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
            for (; p < end; ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1000000L);
            if (negative) exponent = -exponent;
        }
        return (digits > 0 ? digits : -leading) + exponent;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

Value parse(std::string_view text) { return Parser(text).document(); }

// ---------------------------------------------------------------------------------------------------
// Reading with paths

std::shared_ptr<const In::Node> In::node() const {
    if (!hasName_) return nullptr;
    return std::make_shared<const Node>(Node{parent_, key_, index_, isIndex_});
}

std::string In::path() const {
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
}  // namespace

void In::expect(Value::Kind kind, const char* name) const {
    if (v_->kind() == kind) return;
    if (v_->isNull()) fail(std::string("null where ") + name + " is required");
    fail(std::string("expected ") + name + ", found " + kindName(v_->kind()));
}

In In::operator[](std::string_view key) const {
    expect(Value::Kind::object, "an object");
    const Value* v = v_->find(key);
    In child = v ? In(*v, node(), key) : In(*v_, node(), key);
    if (!v) child.fail("missing key");
    if (v->isNull()) child.fail("null where a value is required");
    return child;
}

std::optional<In> In::optional(std::string_view key) const {
    expect(Value::Kind::object, "an object");
    const Value* v = v_->find(key);
    if (!v || v->isNull()) return std::nullopt;
    return In(*v, node(), key);
}

bool In::has(std::string_view key) const {
    expect(Value::Kind::object, "an object");
    const Value* v = v_->find(key);
    return v && !v->isNull();
}

std::int64_t In::integer() const {
    if (v_->kind() == Value::Kind::number && v_->bigInteger()) fail("integer out of range");
    expect(Value::Kind::integer, "an integer");
    return v_->integer();
}

int In::int32() const {
    std::int64_t n = integer();
    if (n < INT32_MIN || n > INT32_MAX) fail("integer out of range");
    return static_cast<int>(n);
}

double In::number() const {
    if (v_->kind() == Value::Kind::integer) return static_cast<double>(v_->integer());
    expect(Value::Kind::number, "a number");
    return v_->number();
}

bool In::boolean() const {
    expect(Value::Kind::boolean, "a Boolean");
    return v_->boolean();
}

std::string_view In::view() const {
    expect(Value::Kind::string, "a string");
    return v_->string();
}

Bytes In::bytes() const {
    std::string_view text = view();
    auto decoded = base64Decode(text);
    if (!decoded) fail("invalid Base64");
    return Bytes(std::move(*decoded));
}

std::size_t In::size() const {
    expect(Value::Kind::array, "an array");
    return v_->items().size();
}

In In::operator[](std::size_t index) const {
    expect(Value::Kind::array, "an array");
    if (index >= v_->items().size()) fail("index out of range");
    return In(v_->items()[index], node(), index);
}

}  // namespace quillmar::json
