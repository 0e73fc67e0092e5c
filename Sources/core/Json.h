#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/Bytes.h"
#include "core/Failure.h"

// The program's one JSON reader and writer. Written text has its object keys sorted byte-wise, never
// escapes "/", writes UTF-8 raw, has no whitespace and writes doubles in their shortest round-trip form.
// Strings read from a document point into its text where they need no unescaping, and byte fields are
// written as Base64 straight from their shared buffer, so neither direction copies embedded audio more
// than once.
namespace quillmar::json {

class Value {
public:
    enum class Kind : std::uint8_t { null, boolean, integer, number, string, bytes, array, object };
    using Array = std::vector<Value>;
    using Member = std::pair<std::string, Value>;
    using Object = std::vector<Member>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    Value(I i) : data_(static_cast<std::int64_t>(i)) {}
    Value(double d) : data_(d) {}
    Value(float d) : Value(static_cast<double>(d)) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(const char* s) : Value(std::string(s)) {}
    Value(std::string_view s) : Value(std::string(s)) {}

    // A string that points at text the caller keeps alive for as long as this value is used.
    static Value borrowed(std::string_view s);
    // Bytes written as standard Base64 with padding.
    static Value base64(Bytes b);
    static Value array(std::size_t reserve = 0);
    static Value object(std::size_t reserve = 0);

    // Appends to an array.
    Value& push(Value v);
    // Adds a member to an object; keys are sorted when written, so order of calls does not matter.
    Value& set(std::string key, Value v);

    Kind kind() const noexcept;
    bool isNull() const noexcept { return data_.index() == 0; }
    bool boolean() const noexcept { return data_.index() == 1 && std::get<1>(data_); }
    std::int64_t integer() const noexcept { return data_.index() == 2 ? std::get<2>(data_) : 0; }
    // An integer token too large for 64 bits: readable as a double only.
    bool bigInteger() const noexcept { return data_.index() == 9; }
    double number() const noexcept;
    std::string_view string() const noexcept;
    const Bytes& bytes() const noexcept;
    const Array& items() const noexcept;
    const Object& members() const noexcept;
    // The first member with this key, or null.
    const Value* find(std::string_view key) const noexcept;

private:
    friend class Parser;
    struct Big {
        double value;
    };
    // Index order matters: kind() and the accessors above read it.
    std::variant<std::monostate, bool, std::int64_t, double, std::string, std::string_view, Bytes, Array, Object, Big>
        data_;
};

// The integer of an integral JSON number that fits 64 bits: 2, 2.0 and 2e0 alike, never a boolean, a
// fraction or an integer token too large for 64 bits. Outside writers send either form of a whole number.
inline std::optional<std::int64_t> integral(const Value* value) {
    if (!value || value->bigInteger()) return std::nullopt;
    if (value->kind() == Value::Kind::integer) return value->integer();
    if (value->kind() != Value::Kind::number) return std::nullopt;
    const double d = value->number();
    if (!std::isfinite(d) || std::floor(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// Appends the compact text of a value. Throws `Failure` for a non-finite number or invalid UTF-8.
void write(const Value& value, std::string& out);
std::string write(const Value& value);
// The same text laid out for reading: one member or item a line, two spaces a level, " : " after a key.
std::string writeIndented(const Value& value);
// The same text with every "/" written as "\/", as the desktop's JSON encoders write it by default
// (the stage song files and the guitar preset library).
std::string writeEscapingSlashes(const Value& value);

// Parses a whole document. Strings of the result may point into `text`, which must outlive it.
// Throws `Failure` for malformed text, trailing data, a number that overflows, or nesting deeper than
// `maxDepth`.
inline constexpr int maxDepth = 512;
Value parse(std::string_view text);

// What a reader of outside JSON accepts, checked in a first pass over the text that builds nothing, so
// a document that holds more than the reader could ever use is refused before any memory grows with
// it. Each refusal names the place and the limit ("JSON: too many values at parts[0].tone (at most 4)").
struct Limits {
    // Arrays that are the value of a member with this key, at any depth.
    struct Array {
        std::string_view key;
        // Most items in one such array.
        std::size_t items = SIZE_MAX;
        // Most items in all arrays of the same group together; arrays without a group form one of their
        // own key.
        std::size_t total = SIZE_MAX;
        std::string_view group = {};
    };
    // Most values in the whole document, containers and keys' values alike.
    std::size_t values = SIZE_MAX;
    // Most items of an array that `arrays` does not name (array items, map values, unknown keys).
    std::size_t items = SIZE_MAX;
    // Most members of one object.
    std::size_t members = SIZE_MAX;
    int depth = maxDepth;
    // Refuses an object that has a key twice, so one file cannot mean two things to two programs.
    bool uniqueKeys = false;
    std::vector<Array> arrays;
    // The language of the refusals where the reader's own rules fix one; else the interface language.
    std::optional<bool> english;
};

// Parses a whole document within `limits`; throws `Failure` for what `parse` refuses and for a
// document beyond a limit.
Value parse(std::string_view text, const Limits& limits);

// A read position inside a parsed document that knows its key path for error messages.
// Required lookups throw for a missing key, a null or a wrong type, naming the path
// (for example "parts[3].notes[12].pitch").
class In {
public:
    explicit In(const Value& root) : v_(&root) {}

    const Value& value() const noexcept { return *v_; }
    bool isNull() const noexcept { return v_->isNull(); }

    // Required member of an object.
    In operator[](std::string_view key) const;
    // Optional member: absent when missing or null.
    std::optional<In> optional(std::string_view key) const;
    // Optional member that may be missing but, when present, is not null.
    std::optional<In> present(std::string_view key) const;
    bool has(std::string_view key) const;

    // Integer token only (no fraction, no exponent).
    std::int64_t integer() const;
    // Integer token within the range of `int`.
    int int32() const;
    // Any number token.
    double number() const;
    bool boolean() const;
    std::string_view view() const;
    std::string text() const { return std::string(view()); }
    // Strict standard Base64 with padding.
    Bytes bytes() const;

    // Arrays.
    std::size_t size() const;
    In operator[](std::size_t index) const;
    template <class F>
    void each(F&& f) const {
        std::size_t n = size();
        auto self = node();
        for (std::size_t i = 0; i < n; ++i) f(In(v_->items()[i], self, i));
    }
    // Objects used as maps: f(key, value) in document order.
    template <class F>
    void members(F&& f) const {
        expect(Value::Kind::object, "object");
        auto self = node();
        for (const auto& [k, v] : v_->members()) f(std::string_view(k), In(v, self, std::string_view(k)));
    }

    std::string path() const;
    [[noreturn]] void fail(std::string_view problem) const;

private:
    // The path is kept as a chain of shared nodes made only when a container is entered, so a read
    // position may outlive the expression that made it.
    struct Node {
        std::shared_ptr<const Node> parent;
        std::string_view key;
        std::size_t index;
        bool isIndex;
    };
    In(const Value& v, std::shared_ptr<const Node> parent, std::string_view key)
        : v_(&v), parent_(std::move(parent)), key_(key), hasName_(true) {}
    In(const Value& v, std::shared_ptr<const Node> parent, std::size_t index)
        : v_(&v), parent_(std::move(parent)), index_(index), isIndex_(true), hasName_(true) {}
    std::shared_ptr<const Node> node() const;
    void expect(Value::Kind kind, const char* name) const;
    // A refusal of the reader's own, in the interface language.
    [[noreturn]] void refuse(std::string_view zh, std::string_view en) const;

    const Value* v_;
    std::shared_ptr<const Node> parent_;
    std::string_view key_;
    std::size_t index_ = 0;
    bool isIndex_ = false;
    bool hasName_ = false;
};

}  // namespace quillmar::json
