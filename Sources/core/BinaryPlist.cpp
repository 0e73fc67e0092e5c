/*
 * Writes a JSON value tree as a binary property list and reads one back. Encoding first numbers
 * every object breadth-first, then writes the objects in that order while noting their offsets,
 * and ends with the offset table and a 32-byte trailer. Decoding runs the other way: the trailer
 * locates the table, the table gives the offsets, and the tree is built by following references
 * from the top object. Numbers in the format's own structure are big-endian, with widths the
 * trailer or a marker byte declares.
 */
#include "core/BinaryPlist.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Failure.h"
#include "core/Text.h"

namespace quillmar::plist {

namespace {

constexpr std::string_view magic = "bplist00";
constexpr std::size_t trailerSize = 32;

// Writes the low `bytes` bytes, highest first: 0x0102 in two bytes gives 01 02. Higher bits are
// dropped, so the width has to fit the value.
void putBig(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Only powers of two are offered, because integer markers store the width as an exponent.
int bytesFor(std::uint64_t value) {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFFu) return 4;
    return 8;
}

int power(int bytes) { return bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3; }

// Objects are laid out in the order they are first met, each container before what it holds.
struct Writer {
    std::vector<const json::Value*> objects;
    std::vector<std::string> keys;  // dictionary keys, as objects of their own
    struct Entry {
        // Null marks a dictionary key, whose text is then found through `key`. Otherwise it points
        // into the tree given to `encode`, which must outlive the writer.
        const json::Value* value;
        int key;  // index into keys, or -1
    };
    // The position here is the object's number, used both in references and in the offset table.
    std::vector<Entry> order;

    std::size_t add(const json::Value* value) {
        order.push_back({value, -1});
        return order.size() - 1;
    }
    std::size_t addKey(const std::string& key) {
        keys.push_back(key);
        order.push_back({nullptr, static_cast<int>(keys.size() - 1)});
        return order.size() - 1;
    }
};

// The marker's high half is the kind and its low half the count. A low half of 15 means that an
// integer object with the real count follows, so 15 itself already takes the long form. An ASCII
// string of 20 characters starts 5F 10 14.
void header(std::string& out, int kind, std::size_t count) {
    if (count < 15) {
        out.push_back(static_cast<char>((kind << 4) | static_cast<int>(count)));
        return;
    }
    out.push_back(static_cast<char>((kind << 4) | 0xF));
    const int bytes = bytesFor(count);
    out.push_back(static_cast<char>(0x10 | power(bytes)));
    putBig(out, count, bytes);
}

void putString(std::string& out, std::string_view text) {
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) {
        header(out, 0x5, text.size());
        out.append(text);
        return;
    }
    // The count is in UTF-16 units, not bytes or characters, so a character outside the basic
    // plane counts as two.
    const std::u16string units = text::utf16(text);
    header(out, 0x6, units.size());
    for (char16_t unit : units) putBig(out, unit, 2);
}

// Reading: bounds, references and depth are checked at every step.
struct Reader {
    std::string_view data;
    std::vector<std::uint64_t> offsets;
    int refSize = 1;
    // Where the objects end and the offset table begins. Reads of object contents are bounded by
    // this rather than by the end of the data.
    std::size_t tableStart = 0;
    std::size_t visits = 0;

    [[noreturn]] static void bad() { throw Failure::invalid(); }

    std::uint64_t big(std::size_t at, int bytes) const {
        // Comparing the room left, instead of adding `bytes` to `at`, keeps a huge `at` from
        // wrapping around.
        if (bytes < 1 || bytes > 8 || at > tableStart || tableStart - at < static_cast<std::size_t>(bytes)) bad();
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
        return value;
    }

    // The length of a container or string, and where its contents start.
    std::pair<std::uint64_t, std::size_t> count(std::size_t at) const {
        const auto marker = static_cast<unsigned char>(data[at]);
        if ((marker & 0xF) != 0xF) return {marker & 0xF, at + 1};
        if (at + 1 >= tableStart) bad();
        const auto size = static_cast<unsigned char>(data[at + 1]);
        // The long count has to be an integer marker of 1, 2, 4 or 8 bytes, the form `header`
        // writes.
        if ((size & 0xF0) != 0x10 || (size & 0xF) > 3) bad();
        const int bytes = 1 << (size & 0xF);
        const std::uint64_t n = big(at + 2, bytes);
        if (bytes == 8 && n > (std::uint64_t(1) << 62)) bad();
        return {n, at + 2 + static_cast<std::size_t>(bytes)};
    }

    std::size_t reference(std::size_t at) const {
        const std::uint64_t ref = big(at, refSize);
        if (ref >= offsets.size()) bad();
        return static_cast<std::size_t>(ref);
    }

    std::string stringAt(std::size_t object) {
        json::Value v = value(object, 1);
        if (v.kind() != json::Value::Kind::string) bad();
        return std::string(v.string());
    }

    json::Value value(std::size_t object, int depth) {
        // Every object reached counts, so references to one object from many places cannot multiply the
        // work beyond a bound set by the list's own size.
        if (++visits > 4 * maxSize) bad();
        const auto at = static_cast<std::size_t>(offsets[object]);
        const auto marker = static_cast<unsigned char>(data[at]);
        switch (marker >> 4) {
        case 0x1: {
            const int exponent = marker & 0xF;
            if (exponent > 3) bad();
            const int bytes = 1 << exponent;
            const std::uint64_t raw = big(at + 1, bytes);
            // One-, two- and four-byte integers are unsigned; eight-byte ones are signed.
            return json::Value(static_cast<std::int64_t>(raw));
        }
        case 0x2: {
            const int exponent = marker & 0xF;
            if (exponent == 2) {
                const auto raw = static_cast<std::uint32_t>(big(at + 1, 4));
                return json::Value(static_cast<double>(std::bit_cast<float>(raw)));
            }
            if (exponent != 3) bad();
            const double real = std::bit_cast<double>(big(at + 1, 8));
            if (!std::isfinite(real)) bad();
            return json::Value(real);
        }
        case 0x5: {
            const auto [n, start] = count(at);
            // The first test makes sure that `tableStart - n` cannot wrap below zero in the
            // second.
            if (n > tableStart || start > tableStart - n) bad();
            std::string text(data.substr(start, static_cast<std::size_t>(n)));
            for (char c : text)
                if (static_cast<unsigned char>(c) >= 0x80) bad();
            return json::Value(std::move(text));
        }
        case 0x6: {
            const auto [n, start] = count(at);
            // Halving the limit avoids doubling an unchecked n, which could overflow.
            if (n > tableStart / 2 || start > tableStart - 2 * n) bad();
            std::u16string units;
            units.reserve(static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < n; ++i) units.push_back(static_cast<char16_t>(big(start + 2 * i, 2)));
            return json::Value(text::utf8(units));
        }
        case 0xA: {
            if (depth >= maxDepth) bad();
            const auto [n, start] = count(at);
            // The count is checked against the objects present and the room for references before
            // it sizes the array, so a few bytes cannot ask for a huge allocation. Dividing the
            // room by `refSize` avoids an overflowing product.
            if (n > offsets.size() * 16 || start > tableStart || (tableStart - start) / refSize < n) bad();
            json::Value array = json::Value::array(static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < n; ++i) array.push(value(reference(start + i * refSize), depth + 1));
            return array;
        }
        case 0xD: {
            if (depth >= maxDepth) bad();
            const auto [n, start] = count(at);
            if (n > offsets.size() * 16 || start > tableStart || (tableStart - start) / refSize / 2 < n) bad();
            json::Value dictionary = json::Value::object(static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < n; ++i) {
                // All n key references come first, then the n value references. With n = 2 the
                // order is k0 k1 v0 v1, so the value of key i sits at n + i.
                std::string key = stringAt(reference(start + i * refSize));
                if (dictionary.find(key)) bad();
                dictionary.set(std::move(key), value(reference(start + (n + i) * refSize), depth + 1));
            }
            return dictionary;
        }
        default: bad();
        }
    }
};

}  // namespace

// As an example, {"a": 1} becomes objects 0 (dictionary), 1 (key) and 2 (integer), written as D1
// 01 02, 51 61 and 10 01. Their offsets are 8, 11 and 13, and the table starts at 15.
std::string encode(const json::Value& root) {
    Writer writer;
    writer.add(&root);
    // Breadth-first numbering: an object's references are known when it is written.
    std::vector<std::vector<std::size_t>> refs;
    // `order` grows while this loop runs, so its size is read again each round. The entry is
    // copied because adding children may move the vector's storage.
    for (std::size_t i = 0; i < writer.order.size(); ++i) {
        refs.emplace_back();
        const auto entry = writer.order[i];
        if (!entry.value) continue;
        const json::Value& v = *entry.value;
        if (v.kind() == json::Value::Kind::array) {
            for (const auto& item : v.items()) refs[i].push_back(writer.add(&item));
        } else if (v.kind() == json::Value::Kind::object) {
            std::vector<std::size_t> values;
            // Two passes over the same members put every key reference before the first value
            // reference, as the format wants.
            for (const auto& [key, item] : v.members()) refs[i].push_back(writer.addKey(key));
            for (const auto& [key, item] : v.members()) values.push_back(writer.add(&item));
            refs[i].insert(refs[i].end(), values.begin(), values.end());
        }
    }
    const std::size_t objects = writer.order.size();
    // The count is one more than the highest reference, so each reference fits this width.
    const int refSize = bytesFor(objects);

    std::string out(magic);
    std::vector<std::uint64_t> offsets;
    for (std::size_t i = 0; i < objects; ++i) {
        offsets.push_back(out.size());
        const auto entry = writer.order[i];
        if (!entry.value) {
            putString(out, writer.keys[static_cast<std::size_t>(entry.key)]);
            continue;
        }
        const json::Value& v = *entry.value;
        switch (v.kind()) {
        case json::Value::Kind::integer: {
            const std::int64_t n = v.integer();
            // Shorter integers are read back as unsigned: -1 in a single byte FF would return as
            // 255. Negative values therefore take all eight bytes.
            const int bytes = n < 0 ? 8 : bytesFor(static_cast<std::uint64_t>(n));
            out.push_back(static_cast<char>(0x10 | power(bytes)));
            putBig(out, static_cast<std::uint64_t>(n), bytes);
            break;
        }
        case json::Value::Kind::number: {
            if (!std::isfinite(v.number())) throw Failure("A property list cannot hold a non-finite number");
            out.push_back(static_cast<char>(0x23));
            putBig(out, std::bit_cast<std::uint64_t>(v.number()), 8);
            break;
        }
        case json::Value::Kind::string: putString(out, v.string()); break;
        case json::Value::Kind::array:
        case json::Value::Kind::object: {
            const bool array = v.kind() == json::Value::Kind::array;
            // A dictionary holds two references per entry, but its count is the number of entries.
            header(out, array ? 0xA : 0xD, array ? refs[i].size() : refs[i].size() / 2);
            for (std::size_t ref : refs[i]) putBig(out, ref, refSize);
            break;
        }
        default: throw Failure("A property list holds only dictionaries, arrays, strings and numbers");
        }
    }
    const std::uint64_t tableStart = out.size();
    // Each offset is below `tableStart`, so a width that holds it holds them all.
    const int offsetSize = bytesFor(tableStart);
    for (std::uint64_t offset : offsets) putBig(out, offset, offsetSize);
    // The trailer is 6 zero bytes, two width bytes and three eight-byte fields, 32 in total.
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    out.push_back(static_cast<char>(refSize));
    putBig(out, objects, 8);
    // The top object is number 0, because the root was added first.
    putBig(out, 0, 8);
    putBig(out, tableStart, 8);
    return out;
}

json::Value decode(std::string_view data) {
    if (data.size() > maxSize || data.size() < magic.size() + 1 + trailerSize || !data.starts_with(magic))
        Reader::bad();
    Reader reader;
    reader.data = data;
    const std::size_t trailer = data.size() - trailerSize;
    // Reads the trailer directly, since `Reader::big` refuses anything past `tableStart`, which is
    // itself learned from here.
    auto field = [&](std::size_t at, int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<unsigned char>(data[trailer + at + i]);
        return value;
    };
    const int offsetSize = static_cast<int>(field(6, 1));
    reader.refSize = static_cast<int>(field(7, 1));
    const std::uint64_t objects = field(8, 8);
    const std::uint64_t top = field(16, 8);
    const std::uint64_t tableStart = field(24, 8);
    // The widths are checked before one of them is used as a divisor. The table must start after
    // at least one object byte and fit whole before the trailer.
    if (offsetSize < 1 || offsetSize > 8 || reader.refSize < 1 || reader.refSize > 8 || objects < 1 ||
        objects > data.size() || top >= objects || tableStart < magic.size() + 1 || tableStart > trailer ||
        (trailer - tableStart) / static_cast<std::uint64_t>(offsetSize) < objects)
        Reader::bad();
    reader.tableStart = static_cast<std::size_t>(tableStart);
    for (std::uint64_t i = 0; i < objects; ++i) {
        std::uint64_t offset = 0;
        const std::size_t at = reader.tableStart + static_cast<std::size_t>(i) * static_cast<std::size_t>(offsetSize);
        for (int b = 0; b < offsetSize; ++b) offset = (offset << 8) | static_cast<unsigned char>(data[at + b]);
        // Keeping each offset between the magic and the table is what lets `value` and `count`
        // read a marker byte without a check of their own.
        if (offset < magic.size() || offset >= tableStart) Reader::bad();
        reader.offsets.push_back(offset);
    }
    return reader.value(static_cast<std::size_t>(top), 0);
}

}  // namespace quillmar::plist
