/*
 * Runs the vault against real files in temporary folders: autosaves rotate "current.json" into
 * "previous.json", versions become dated copies, and files the vault cannot use are renamed aside.
 * Small helpers plant, read and list files without going through the vault, so results are judged
 * from disk, partly by jq and sha256sum. Clock and identifier functions handed to the constructor
 * make version names predictable, and the beforeRename hook lets a test fail, kill or time a write
 * just before it takes effect. Order matters in these tests: autosaves first build both files,
 * then one is damaged or its bytes are noted, then a further store is judged against that state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Files3.h"
#include "document/Vault3.h"
#include "support/Tools.h"

using namespace quillmar;
using namespace quillmar::document;
namespace fs = std::filesystem;

namespace {

using quillmar::testing::runTool;
using quillmar::testing::TempFolder;
using quillmar::testing::ToolRun;

// A file that is missing or cannot be opened reads as an empty string, so a comparison of contents
// alone cannot tell "missing" from "empty".
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file in place, with no temporary and no rename, as a careless other
// program might. The parent folder must already exist.
void spit(const fs::path& p, std::string_view data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

Opus titled(std::string title) {
    Opus o;
    o.title = std::move(title);
    return o;
}

// Directory iteration has no defined order, so the names are sorted to allow comparison with a
// fixed list. A missing folder throws.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> setAside(const fs::path& folder) {
    std::vector<std::string> out;
    for (const std::string& n : names(folder))
        if (n.ends_with(".set-aside")) out.push_back(n);
    return out;
}

// jq ends its output with a newline, hence the one added to the title. The ASSERT leaves just this
// helper when jq fails; the calling test is marked failed but runs on.
void expectJq(const fs::path& file, const std::string& title) {
    ToolRun r = runTool({"jq", "-r", ".title", file.string()});
    ASSERT_EQ(r.status, 0) << "jq could not parse " << file;
    EXPECT_EQ(r.out, title + "\n") << file;
}

// A fixed clock. Its one-digit month, day, hour, minute and second show the zero padding in names:
// "2024-05-01 09.03.07".
Vault3::Moment may1() { return {2024, 5, 1, 9, 3, 7}; }

}  // namespace

TEST(Vault, TwoAutosavesRotateAndTheDigestMatchesSha256sum) {
    TempFolder tmp;
    const fs::path folder = tmp.path() / "deep" / "Quillmar-Studio-3";
    Vault3 vault(folder, Vault3::studioByteLimit);
    EXPECT_FALSE(fs::exists(folder));  // creating a vault touches nothing
    EXPECT_EQ(vault.io().label(), "studio.quillmar.vault");
    EXPECT_FALSE(vault.lastWrittenDigest());

    const Opus first = titled("First");
    const Opus second = titled("Second");
    vault.store(first, false);
    // The second autosave moves "First" into the backup; with one store there would be no
    // "previous.json" to check.
    vault.store(second, false);
    EXPECT_EQ(names(folder), (std::vector<std::string>{"current.json", "previous.json"}));
    expectJq(folder / "current.json", "Second");
    expectJq(folder / "previous.json", "First");
    EXPECT_EQ(Opus::read(Files3::read(folder / "previous.json")), first);

    // sha256sum works out the digest independently from the bytes on disk. It prints 64 hex digits
    // followed by the file name, so the first 64 characters are compared.
    ToolRun sum = runTool({"sha256sum", (folder / "current.json").string()});
    ASSERT_EQ(sum.status, 0) << "sha256sum did not run";
    ASSERT_TRUE(vault.lastWrittenDigest());
    EXPECT_EQ(sum.out.substr(0, 64), *vault.lastWrittenDigest());

    auto restored = vault.load();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->opus, second);
    EXPECT_EQ(restored->message, "已恢复上次会话");
}

// A file the vault did not write is judged by whether it can be read as a project. A readable one
// rotates into the backup like an own autosave; an unreadable one is renamed aside and must not
// push out the good backup.
TEST(Vault, ForeignCurrentFileIsKeptWhenValidAndSetAsideWhenNot) {
    TempFolder tmp;
    const fs::path f = tmp.path();
    // A valid project written by another program: the first autosave keeps it as the backup.
    const std::string other = std::string(titled("Other program").data3().view());
    spit(f / "current.json", other);
    Vault3 vault(f, Vault3::studioByteLimit);
    vault.store(titled("Mine"), false);
    // Compared as bytes, so the backup has to be the other program's file itself and not a decoded
    // and rewritten project.
    EXPECT_EQ(slurp(f / "previous.json"), other);

    // Another program replaces "current.json" with JSON this version cannot read.
    const std::string foreign = R"({"format":"someone else's","version":9})";
    spit(f / "current.json", foreign);
    vault.store(titled("Mine again"), false);
    expectJq(f / "current.json", "Mine again");
    EXPECT_EQ(slurp(f / "previous.json"), other);  // the older backup is not replaced by the foreign file
    const auto aside = setAside(f);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].starts_with("current · ")) << aside[0];
    EXPECT_EQ(slurp(f / aside[0]), foreign);  // byte for byte
    for (const fs::path& v : vault.versions()) EXPECT_NE(v.filename().string(), aside[0]);
}

TEST(Vault, UnreadableBackupIsSetAsideBeforeARotationReplacesIt) {
    TempFolder tmp;
    const fs::path f = tmp.path();
    Vault3 vault(f, Vault3::studioByteLimit);
    vault.store(titled("One"), false);
    // After one autosave there is no backup yet, so this plants a broken one. The next store has
    // to move it away before "One" can take its name.
    spit(f / "previous.json", "truncated {");
    vault.store(titled("Two"), false);
    expectJq(f / "previous.json", "One");
    const auto aside = setAside(f);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].starts_with("previous · "));
    EXPECT_EQ(slurp(f / aside[0]), "truncated {");

    // Its own last backup is replaced without being set aside.
    vault.store(titled("Three"), false);
    // The backup replaced here is "One", a readable project, so the count of set-aside files stays
    // at 1.
    expectJq(f / "previous.json", "Two");
    EXPECT_EQ(setAside(f).size(), 1u);
}

namespace {

// What an unusable "current.json" or "previous.json" can be, and how to tell that it survived.
struct Unusable {
    const char* what;
    // The path must be free when this runs, since mkfifo and create_directory do not replace an
    // existing file.
    std::function<void(const fs::path&)> make;
    // Called with the set-aside path, not the original one, so it checks that the thing moved
    // whole under its new name.
    std::function<bool(const fs::path&)> survived;
};

std::vector<Unusable> unusableFiles() {
    // The lambdas hold their own copy of the data because they are run long after this function
    // has returned. The label is left blank here and filled in by the caller.
    auto bytes = [](std::string data) {
        return Unusable{"", [data](const fs::path& p) { spit(p, data); },
                        [data](const fs::path& p) { return fs::is_regular_file(p) && slurp(p) == data; }};
    };
    std::vector<Unusable> out;
    Unusable empty = bytes("");
    empty.what = "empty";
    out.push_back(empty);
    // The first 40 bytes of a real project: a proper beginning that breaks off, unlike plain
    // garbage.
    Unusable cut = bytes(std::string(titled("Cut").data3().view()).substr(0, 40));
    cut.what = "truncated";
    out.push_back(cut);
    out.push_back({"over the cap",
                   [](const fs::path& p) {
                       // resize_file needs an existing file. One byte past the cap is the smallest
                       // size that has to be refused, and growing the file this way avoids writing
                       // its contents out.
                       std::ofstream(p).close();
                       fs::resize_file(p, Files3::cap + 1);
                   },
                   [](const fs::path& p) { return fs::is_regular_file(p) && fs::file_size(p) == Files3::cap + 1; }});
    out.push_back({"a folder",
                   [](const fs::path& p) {
                       fs::create_directory(p);
                       // The inner file shows that the folder was moved with its contents and not
                       // replaced by an empty one.
                       spit(p / "inside", "kept");
                   },
                   [](const fs::path& p) { return fs::is_directory(p) && slurp(p / "inside") == "kept"; }});
    // The survival check for the pipe looks at its type alone, because opening a pipe to read it
    // would wait for a writer.
    out.push_back({"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                   [](const fs::path& p) { return fs::is_fifo(p); }});
    return out;
}

// A folder whose own path fits the system's path limit but whose set-aside names do not: every rename
// aside fails there, while the vault's other file work (relative to the folder) still succeeds.
fs::path setAsideCannotFit(const fs::path& base) {
    // Worked out: "/previous.json" adds 14 bytes and gives 4,074. A name such as "current ·
    // 2024-05-01 09.03.07 · 33333.set-aside" is 49 bytes, as each "·" takes two, so with its slash
    // the path reaches 4,110.
    constexpr std::size_t length = 4060;  // "/current.json" fits within 4,096; the set-aside name does not
    fs::path f = base;
    while (f.string().size() + 1 + 200 < length) f /= std::string(200, 'd');
    // The last part fills the path to exactly the wanted length. With a base of 20 characters the
    // loop adds 20 parts of 201 each, giving 4,040, and 19 letters plus a slash make 4,060. No
    // part exceeds 200 characters, which keeps each under the usual 255-byte limit for one name.
    f /= std::string(length - f.string().size() - 1, 'e');
    fs::create_directories(f);
    return f;
}

}  // namespace

TEST(Vault, UnusableFilesOfEveryKindAreSetAsideWhole) {
    for (const bool backup : {false, true}) {
        for (const Unusable& u : unusableFiles()) {
            const std::string what = std::string(backup ? "previous: " : "current: ") + u.what;
            TempFolder tmp;
            const fs::path f = tmp.path();
            Vault3 vault(f, Vault3::studioByteLimit);
            vault.store(titled("One"), false);
            vault.store(titled("Two"), false);
            const fs::path broken = f / (backup ? "previous.json" : "current.json");
            // The healthy file goes first, because the replacement may be a folder or a pipe,
            // which cannot be made over it.
            fs::remove(broken);
            u.make(broken);
            // Notes the file that was not damaged. It must end up as the backup in both cases:
            // with a broken backup that is the autosave "Two" rotating in, with a broken autosave
            // it is the backup "One" staying put.
            const std::string kept = slurp(f / (backup ? "current.json" : "previous.json"));

            // Returning at all is part of the check: a plain blocking open of the pipe for reading
            // would hang here.
            ASSERT_NO_THROW(vault.store(titled("Three"), false)) << what;
            expectJq(f / "current.json", "Three");
            // A broken backup gives way to the old autosave; a broken autosave leaves the backup alone.
            EXPECT_EQ(slurp(f / "previous.json"), kept) << what;
            const auto aside = setAside(f);
            ASSERT_EQ(aside.size(), 1u) << what;
            EXPECT_TRUE(aside[0].starts_with(backup ? "previous · " : "current · ")) << what << aside[0];
            EXPECT_TRUE(u.survived(f / aside[0])) << what;
            for (const fs::path& v : vault.versions()) EXPECT_NE(v.filename().string(), aside[0]) << what;
            auto restored = vault.load();
            ASSERT_TRUE(restored) << what;
            EXPECT_EQ(restored->opus.title, "Three") << what;
        }
    }
}

// The set-aside comes before any write in a store, so when it fails the exception must leave both
// files, the folder listing and the remembered digest as they were.
TEST(Vault, AFailedSetAsideIsThrownBeforeAnythingIsWritten) {
    for (const bool backup : {false, true}) {
        TempFolder tmp;
        const fs::path f = setAsideCannotFit(tmp.path());
        Vault3 vault(f, Vault3::studioByteLimit);
        vault.store(titled("One"), false);
        // These two stores also show that ordinary saves work in the overlong folder, so the later
        // exception comes from the rename aside.
        vault.store(titled("Two"), false);
        const std::string foreign = R"({"written":"elsewhere"})";
        spit(f / (backup ? "previous.json" : "current.json"), foreign);
        // Read after the foreign file is planted, so one of these two holds the foreign bytes and
        // the check covers its survival too.
        const std::string current = slurp(f / "current.json");
        const std::string previous = slurp(f / "previous.json");
        const auto digest = vault.lastWrittenDigest();

        EXPECT_THROW(vault.store(titled("Three"), false), SystemFailure) << backup;
        EXPECT_EQ(slurp(f / "current.json"), current) << backup;
        EXPECT_EQ(slurp(f / "previous.json"), previous) << backup;
        EXPECT_EQ(names(f), (std::vector<std::string>{"current.json", "previous.json"})) << backup;
        EXPECT_EQ(vault.lastWrittenDigest(), digest) << backup;
    }
}

TEST(Vault, VersionNameHoldsDateProjectAndIdentifier) {
    TempFolder tmp;
    // With the clock and the identifier both fixed, the whole file name is known in advance. The
    // name uses the first five hex digits in upper case: "abcdef12…" gives "ABCDE".
    Vault3 vault(tmp.path(), Vault3::studioByteLimit, &may1, [] { return *Uuid::parse("abcdef12-3456-4789-8abc-def012345678"); });
    // An autosave has to exist first, so that there is a "current.json" the version could have
    // disturbed.
    vault.store(titled("base"), false);
    const std::string current = slurp(tmp.path() / "current.json");
    vault.store(titled("A/B:C"), true);
    // The slash in the title would otherwise split the path into folders. It and the colon become
    // the full-width "－" in the name, while the title inside the file stays "A/B:C".
    const fs::path expected = tmp.path() / "2024-05-01 09.03.07 · A－B－C · ABCDE.json";
    ASSERT_TRUE(fs::exists(expected)) << names(tmp.path()).back();
    expectJq(expected, "A/B:C");
    EXPECT_EQ(slurp(tmp.path() / "current.json"), current);  // a version touches nothing else
    EXPECT_FALSE(fs::exists(tmp.path() / "previous.json"));
}

TEST(Vault, ProjectNameReplacesUnsafeCharactersThenCuts) {
    // Four emoji of 4 bytes each and three joiners of 3 bytes each: 16 + 9 = 25. A cut must keep
    // or drop them together.
    const std::string family = "👨‍👩‍👧‍👦";  // one character of 25 bytes
    std::string fifty;
    // Neighbouring letters differ, so a cut one place too early or too late changes the result.
    for (int i = 0; i < 50; ++i) fifty += static_cast<char>('a' + i % 26);
    std::string manyFamilies;
    for (int i = 0; i < 10; ++i) manyFamilies += family;
    struct Case {
        std::string title;
        std::string name;
    };
    const std::vector<Case> cases{
        {"A/B:C", "A－B－C"},
        {fifty, fifty.substr(0, 38)},
        {std::string("a\0b", 3), "a－b"},
        {"line\nbreak\t\x7f", "line－break－－"},
        {"\r\n", "－－"},
        {"曲" + family + "名", "曲" + family + "名"},
        {std::string(38, 'x') + family, std::string(38, 'x')},
        {manyFamilies, "工程"},  // 250 bytes
        {std::string(37, 'x') + "é", std::string(37, 'x') + "é"},
    };
    for (const Case& c : cases) EXPECT_EQ(Vault3::projectName(c.title), c.name) << c.title;
    EXPECT_EQ(Vault3::versionName(may1(), "x", *Uuid::parse("00000000-0000-4000-8000-000000000000")),
              "2024-05-01 09.03.07 · x · 00000.json");
}

TEST(Vault, TitlesWithNulAndNewlineStillMakeListedVersions) {
    TempFolder tmp;
    int n = 0;
    Vault3 vault(tmp.path(), Vault3::studioByteLimit, &may1, [&] {
        std::array<std::uint8_t, 16> b{};
        // The first bytes drawn are 0x10 and then 0x20, so the two names end in "10000" and
        // "20000".
        b[0] = static_cast<std::uint8_t>(0x10 * ++n);
        return Uuid(b);
    });
    // The explicit length of 9 keeps the NUL and "tail"; built from the bare literal, the string
    // would end at "Demo".
    vault.store(titled(std::string("Demo\0tail", 9)), true);
    vault.store(titled("two\nlines"), true);
    auto versions = vault.versions();
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].filename().string(), "2024-05-01 09.03.07 · two－lines · 20000.json");
    EXPECT_EQ(versions[1].filename().string(), "2024-05-01 09.03.07 · Demo－tail · 10000.json");
    for (const fs::path& v : versions) {
        // With -e, jq also fails when the value is null or false, so status 0 means the field is
        // really there.
        ToolRun r = runTool({"jq", "-e", ".version", v.string()});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "3\n");
    }
}

TEST(Vault, VersionNameClashDrawsANewIdentifier) {
    TempFolder tmp;
    int calls = 0;
    Vault3 vault(tmp.path(), Vault3::studioByteLimit, &may1, [&] {
        ++calls;
        // Draw 1 names the first version, draw 2 repeats it and clashes, and draw 3 gives the
        // fresh identifier. Clock and title are the same throughout, so the identifier is all that
        // can keep the names apart.
        return *Uuid::parse(calls < 3 ? "11111111-1111-4111-8111-111111111111" : "22222222-2222-4222-8222-222222222222");
    });
    vault.store(titled("Same"), true);
    const std::string first = slurp(vault.versions()[0]);
    vault.store(titled("Same"), true);
    auto versions = vault.versions();
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].filename().string(), "2024-05-01 09.03.07 · Same · 22222.json");
    EXPECT_EQ(slurp(versions[1]), first);  // never replaced
}

TEST(Vault, LoadFallsBackToThePreviousCopyAndSaysSo) {
    struct Case {
        const char* what;
        // No value means that "current.json" is not created at all, which differs from the empty
        // string, an existing file of zero bytes.
        std::optional<std::string> current;
        bool validPrevious;
        // No value means that load() must return nothing. Otherwise the text tells which file was
        // used: "已恢复上次会话" for the autosave, the longer one for the backup.
        std::optional<std::string> message;
    };
    const std::string valid = std::string(titled("Saved").data3().view());
    const std::vector<Case> cases{
        {"empty current", std::string(), true, "上次保存异常，已恢复前一份备份"},
        {"truncated current", valid.substr(0, valid.size() / 2), true, "上次保存异常，已恢复前一份备份"},
        {"foreign current", std::string(R"({"hello":1})"), true, "上次保存异常，已恢复前一份备份"},
        {"missing current", std::nullopt, true, "上次保存异常，已恢复前一份备份"},
        {"valid current", valid, true, "已恢复上次会话"},
        {"nothing usable", std::string("garbage"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        if (c.current) spit(tmp.path() / "current.json", *c.current);
        if (c.validPrevious) spit(tmp.path() / "previous.json", std::string(titled("Backup").data3().view()));
        Vault3 vault(tmp.path(), Vault3::studioByteLimit);
        auto restored = vault.load();
        if (!c.message) {
            EXPECT_FALSE(restored) << c.what;
            continue;
        }
        ASSERT_TRUE(restored) << c.what;
        EXPECT_EQ(restored->message, *c.message) << c.what;
        // The two files carry different titles, so the message and the restored project must agree
        // on the source.
        EXPECT_EQ(restored->opus.title, *c.message == "已恢复上次会话" ? "Saved" : "Backup") << c.what;
    }

    // A huge current file is passed over on its size alone; a missing folder restores nothing.
    TempFolder tmp;
    {
        std::ofstream(tmp.path() / "current.json").close();
        fs::resize_file(tmp.path() / "current.json", Files3::cap + 1);
    }
    spit(tmp.path() / "previous.json", valid);
    auto restored = Vault3(tmp.path(), Vault3::studioByteLimit).load();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->message, "上次保存异常，已恢复前一份备份");
    // Loading from a folder that does not exist yields nothing and does not throw.
    EXPECT_FALSE(Vault3(tmp.path() / "missing", Vault3::studioByteLimit).load());
}

// versions() puts the backup first and then the dated copies, newest first. It leaves out
// "current.json", which sizes() does count. Neither needs valid JSON, as the files here hold plain
// words.
TEST(Vault, VersionsAndSizesListOnlyProjectCopies) {
    TempFolder tmp;
    const fs::path f = tmp.path();
    spit(f / "current.json", "{}");
    spit(f / "previous.json", "12345");
    spit(f / "notes.txt", "not a project");
    spit(f / "2024-05-01 09.03.07 · A · 11111.json", "older");
    spit(f / "2024-06-01 10.00.00 · B · 22222.json", "newer!");
    spit(f / "current · 2024-05-01 09.03.07 · 33333.set-aside", "aside");
    // Ends in ".json" but is a folder, so a match on the name alone would wrongly list it.
    fs::create_directory(f / "folder.json");
    Vault3 vault(f, Vault3::studioByteLimit);
    std::vector<std::string> listed;
    for (const fs::path& p : vault.versions()) listed.push_back(p.filename().string());
    EXPECT_EQ(listed, (std::vector<std::string>{"previous.json", "2024-06-01 10.00.00 · B · 22222.json",
                                                "2024-05-01 09.03.07 · A · 11111.json"}));
    const std::map<std::string, std::int64_t> sizes{{"current.json", 2},
                                                    {"previous.json", 5},
                                                    {"2024-06-01 10.00.00 · B · 22222.json", 6},
                                                    {"2024-05-01 09.03.07 · A · 11111.json", 5}};
    EXPECT_EQ(vault.sizes(), sizes);
    EXPECT_TRUE(Vault3(f / "missing", 1).versions().empty());
    EXPECT_TRUE(Vault3(f / "missing", 1).sizes().empty());
}

TEST(Vault, RefusedDocumentsAndFailedWritesChangeNoFile) {
    TempFolder tmp;
    const fs::path f = tmp.path() / "vault";
    Vault3 vault(f, Vault3::studioByteLimit);
    EXPECT_THROW(vault.store(titled(""), false), OpusError);
    EXPECT_FALSE(fs::exists(f));  // not even the folder
    // The 100-byte limit is below the size of even a nearly empty project. The size is checked
    // before the folder is made, so the refusal leaves no trace on disk.
    Vault3 tiny(f, 100);
    try {
        tiny.store(titled("Too big"), true);
        FAIL() << "stored";
    } catch (const OpusError& e) {
        EXPECT_STREQ(e.what(), "工程文件过大，请减少内嵌媒体。 Project too large. Reduce embedded media.");
    }
    EXPECT_FALSE(fs::exists(f));

    vault.store(titled("One"), false);
    vault.store(titled("Two"), false);
    const std::string current = slurp(f / "current.json");
    const std::string previous = slurp(f / "previous.json");
    const auto digest = vault.lastWrittenDigest();

    // Fail each write at its last moment, after the bytes are on disk and before the rename.
    int writes = 0;
    int failOn = 0;
    // The hook runs once for each file written, so the counter picks which write of a store fails.
    // An autosave writes the backup first and "current.json" second; a version writes one file.
    vault.beforeRename = [&] {
        if (++writes == failOn) throw SystemFailure("injected", EIO);
    };
    for (int autosaveWrite : {1, 2}) {
        writes = 0;
        failOn = autosaveWrite;  // 1: the backup, 2: "current.json"
        EXPECT_THROW(vault.store(titled("Three"), false), SystemFailure);
        EXPECT_EQ(slurp(f / "current.json"), current) << autosaveWrite;
        // The digest belongs to "current.json", so it must not move even in the round where the
        // backup was already replaced.
        EXPECT_EQ(vault.lastWrittenDigest(), digest);
        // Failing on "current.json" the backup already holds the old autosave, which is also still current.
        EXPECT_EQ(slurp(f / "previous.json"), autosaveWrite == 1 ? previous : current);
        EXPECT_EQ(names(f), (std::vector<std::string>{"current.json", "previous.json"}));  // no temporary left
        writes = 0;
        // The count restarts for the version, whose first write is the one that fails.
        failOn = 1;
        EXPECT_THROW(vault.store(titled("Version"), true), SystemFailure);
        EXPECT_EQ(names(f).size(), 2u);
    }
    // An empty function switches the hook off. The next autosave then succeeds, which shows that
    // the failures left the vault usable.
    vault.beforeRename = {};
    vault.store(titled("Three"), false);
    expectJq(f / "current.json", "Three");
    expectJq(f / "previous.json", "Two");

    // A folder that cannot be made is an error too.
    spit(tmp.path() / "file", "x");
    EXPECT_THROW(Vault3(tmp.path() / "file" / "vault", Vault3::studioByteLimit).store(titled("x"), false),
                 SystemFailure);
}

TEST(Vault, SavesKilledBeforeTheirRenameLeaveNothingOnceTheFolderIsWrittenAgain) {
    TempFolder tmp;
    const fs::path f = tmp.path() / "vault";
    // Every earlier save runs in a child, as earlier runs of the program would, so that this process
    // opens the folder for writing only at the end.
    auto inChild = [](const std::function<void(Vault3&)>& work, const fs::path& folder) {
        pid_t child = ::fork();
        // The child leaves through _exit, which skips destructors and exit handlers. Otherwise its
        // copy of the temporary folder object could delete the files the parent still needs.
        if (child == 0) {
            Vault3 vault(folder, Vault3::studioByteLimit);
            work(vault);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // This is the raw wait status; callers take it apart with WIFEXITED and WIFSIGNALED.
        return status;
    };
    int status = inChild(
        [](Vault3& v) {
            v.store(titled("One"), true);
            v.store(titled("One"), false);
            v.store(titled("Two"), false);
        },
        f);
    ASSERT_TRUE(WIFEXITED(status));
    auto leftovers = [&] {
        std::size_t n = 0;
        for (const std::string& name : names(f)) n += name.find(".tmp-") != std::string::npos;
        return n;
    };
    for (bool version : {true, false}) {
        status = inChild(
            [version](Vault3& v) {
                // SIGKILL cannot be caught, so no cleanup code runs and the finished temporary
                // file stays behind. For the autosave this strikes at the backup, the first of its
                // two writes, so "Two" is still current afterwards.
                v.beforeRename = [] { ::raise(SIGKILL); };
                v.store(titled("Killed"), version);
            },
            f);
        // Proves that the child died in the hook and did not finish its store. Without sweeping,
        // the second round would find two leftovers.
        ASSERT_TRUE(WIFSIGNALED(status));
        // Each run sweeps what the run before it left, then leaves its own.
        ASSERT_EQ(leftovers(), 1u) << version;
    }
    // Listed while a leftover is still in the folder. The same list after the sweep shows that
    // temporaries are never reported as versions.
    const std::vector<fs::path> versions = Vault3(f, Vault3::studioByteLimit).versions();

    Vault3 vault(f, Vault3::studioByteLimit);
    vault.store(titled("Three"), false);
    EXPECT_EQ(leftovers(), 0u);
    EXPECT_EQ(vault.versions(), versions);
    EXPECT_EQ(names(f).size(), 3u);  // the version, current.json, previous.json
    expectJq(f / "current.json", "Three");
    expectJq(f / "previous.json", "Two");
    EXPECT_EQ(vault.load()->opus.title, "Three");
}

TEST(Vault, StoresFromSeveralThreadsRunOneAtATimeOnItsQueue) {
    TempFolder tmp;
    std::atomic<int> n{0};
    Vault3 vault(tmp.path(), Vault3::studioByteLimit, &may1, [&] {
        std::array<std::uint8_t, 16> b{};
        const int v = ++n;
        // The five digits used in the name come from the first two bytes and half of the third:
        // draw 1 gives "00010" and draw 18 (0x12) gives "10120". The second byte alone differs for
        // the first 255 draws.
        b[0] = static_cast<std::uint8_t>(v >> 4 << 4 | 0);
        b[1] = static_cast<std::uint8_t>(v);
        b[2] = static_cast<std::uint8_t>(v & 0xF);
        return Uuid(b);
    });
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::set<std::thread::id> threads;
    vault.beforeRename = [&] {
        // fetch_add returns the count before the increment, so anything but 0 means that another
        // store is inside the hook at the same moment.
        if (inside.fetch_add(1) != 0) overlapped = true;
        // The set has no lock; it relies on the same one-at-a-time rule that this test checks.
        threads.insert(std::this_thread::get_id());
        // The pause keeps each store inside the hook longer, giving an overlap a real chance to
        // show.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        inside.fetch_sub(1);
    };
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                Opus doc = titled("T" + std::to_string(t) + "-" + std::to_string(i));
                const bool version = i % 2 == 0;
                // The project and the flag are copied because the task may run after this loop
                // iteration has ended. Here store() is called from the vault's own queue, while
                // other tests call it from outside; both must work without blocking.
                vault.io().async([&vault, doc, version, &failures] {
                    try {
                        vault.store(doc, version);
                    } catch (...) {
                        ++failures;
                    }
                });
            }
        });
    }
    // The order matters: once the callers are joined all 20 tasks are queued, and the empty sync
    // call then waits behind them. Checking earlier would count unfinished stores.
    for (auto& c : callers) c.join();
    vault.io().sync([] {});
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(failures.load(), 0);
    // Each thread makes versions for i = 0, 2 and 4, so 4 × 3 = 12. The other eight stores are
    // autosaves, which together leave one backup.
    EXPECT_EQ(vault.versions().size(), 4u * 3 + 1);  // twelve dated copies and the backup
    for (const fs::path& v : vault.versions()) EXPECT_EQ(runTool({"jq", "-e", ".version", v.string()}).status, 0);
}
