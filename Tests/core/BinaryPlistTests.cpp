/*
 * Checks plist::encode and plist::decode from three sides. Values cross to Python's plistlib and
 * back through files in a temporary folder, so each direction is judged by an independent reader
 * or writer. A good encoding is then damaged in one place at a time, and a hand-built cycle and
 * deep nesting probe the bounds. Refusals are expected as Failure.
 */
#include <gtest/gtest.h>

#include "core/BinaryPlist.h"
#include "core/Failure.h"
#include "core/Json.h"
#include "support/Tools.h"

namespace {

using quillmar::Failure;
namespace json = quillmar::json;
namespace plist = quillmar::plist;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;

// Runs Python's own plistlib on a file; the script prints or writes what the test needs.
std::string python(const std::string& script, const std::string& path) {
    const auto run = runTool({"/usr/bin/python3", "-c", script, path});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// Picks values whose encodings differ: the name has an emoji outside the 16-bit range, "long" has
// 20 characters and so outgrows the 4-bit length in a marker byte, and "big" is -(2^53 + 1), which
// would come back as -9007199254740992 if it passed through a double.
const std::string sample = R"({"items":[{"bar":3,"cycles":64,"id":"5D2A8C1E-0B7E-4F4A-9C55-0D3E2F1A6B7C",)"
                           R"("name":"示例 · 钢琴与鼓 🎹","position":{"length":0,"location":12,"scrollY":40.5},)"
                           R"("origin":{"binding":{"bar":1,"cycles":4,"partIDs":[],"startBeat":0.1},"sourceHash":"ab"}}],)"
                           R"("big":-9007199254740993,"wide":70000,"long":"0123456789abcdefghij","selected":"x"})";

}  // namespace

TEST(BinaryPlist, PythonReadsWhatWeWriteAndWeReadWhatPythonWrites) {
    TempFolder folder;
    const json::Value value = json::parse(sample);
    quillmar::testing::writeAll(folder.file("ours.plist"), plist::encode(value));
    const std::string read = python(
        "import json,plistlib,sys\n"
        "print(json.dumps(plistlib.load(open(sys.argv[1],'rb')),sort_keys=True,ensure_ascii=False,separators=(',',':')))",
        folder.file("ours.plist"));
    EXPECT_EQ(json::write(json::parse(read)), json::write(value)) << read;

    // The raw literal hands Python two backslashes before each u; Python's quoted string turns
    // them into one, and json.loads then decodes the escape, so "u" holds 中文.
    python("import json,plistlib,sys\n"
           "v=json.loads(" "'" R"({"a":[1,2.25,"é",{"b":[]}],"n":-3,"u":"\\u4e2d\\u6587","k":255,"m":65536})" "'" ")\n"
           "open(sys.argv[1],'wb').write(plistlib.dumps(v,fmt=plistlib.FMT_BINARY))",
           folder.file("theirs.plist"));
    const json::Value theirs = plist::decode(quillmar::testing::readAll(folder.file("theirs.plist")));
    EXPECT_EQ(json::write(theirs), R"({"a":[1,2.25,"é",{"b":[]}],"k":255,"m":65536,"n":-3,"u":"中文"})");
}

TEST(BinaryPlist, MalformedListsAreRefused) {
    const std::string good = plist::encode(json::parse(R"({"a":[1,"x"],"b":2.5})"));
    ASSERT_NO_THROW(plist::decode(good));
    auto with = [&](std::size_t at, char byte) {
        std::string bad = good;
        bad[at] = byte;
        return bad;
    };
    // A binary plist ends in a 32-byte trailer. Byte 6 is the offset size and byte 7 the reference
    // size; three big-endian 8-byte numbers follow for object count, top object and table offset,
    // so bytes 15, 23 and 31 are their low bytes.
    const std::size_t trailer = good.size() - 32;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"no magic", "bplist01" + good.substr(8)},
        {"truncated", good.substr(0, good.size() - 1)},
        {"offset size 0", with(trailer + 6, 0)},
        {"reference size 9", with(trailer + 7, 9)},
        {"top beyond objects", with(trailer + 23, 100)},
        {"table beyond trailer", with(trailer + 31, static_cast<char>(0xF0))},
        {"object count too large", with(trailer + 15, 120)},
        {"unsupported kind", with(8, static_cast<char>(0x33))},  // a date as the root
        {"boolean", with(8, 0x09)},
        {"over the cap", std::string(plist::maxSize + 1, 'b')},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        try {
            plist::decode(data);
            ADD_FAILURE() << "decoded";
        } catch (const Failure& e) {
            EXPECT_TRUE(e.isInvalid());
        }
    }
}

TEST(BinaryPlist, ReferencesAndDepthAreBounded) {
    // A self-referring array: object 0 is an array whose one reference is object 0.
    std::string cycle = "bplist00";
    // 0xA1 marks an array of one element, and the zero after it is the reference. Behind the
    // 8-byte header these two bytes put the offset table at 10, and its one entry, 8, points back
    // at the array.
    cycle += static_cast<char>(0xA1);
    cycle += '\0';
    const std::size_t table = cycle.size();
    cycle += static_cast<char>(8);
    cycle += std::string(6, '\0') + '\x01' + '\x01';
    // Appends object count 1, top object 0 and table offset 10, high byte first.
    for (std::uint64_t v : {std::uint64_t(1), std::uint64_t(0), std::uint64_t(table)})
        for (int i = 7; i >= 0; --i) cycle += static_cast<char>((v >> (8 * i)) & 0xFF);
    EXPECT_THROW(plist::decode(cycle), Failure);

    // Nesting up to the limit reads; one level more does not.
    auto nested = [](int depth) {
        // Wrapping depth times gives depth + 1 arrays, so maxDepth - 1 makes exactly maxDepth
        // levels.
        json::Value v = json::Value::array();
        for (int i = 0; i < depth; ++i) {
            json::Value outer = json::Value::array();
            outer.push(std::move(v));
            v = std::move(outer);
        }
        return plist::encode(v);
    };
    EXPECT_NO_THROW(plist::decode(nested(plist::maxDepth - 1)));
    EXPECT_THROW(plist::decode(nested(plist::maxDepth)), Failure);
    EXPECT_THROW(plist::encode(json::Value(true)), Failure);
}
